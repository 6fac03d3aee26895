#pragma once
// The leaderboard server's free-text save reply, made fit for the console.
#include <string>

// The reply as one short line that is safe on a terminal: the access identifier (in any
// letter case) shown as "***"; control characters (C0, C1, and bytes that are not valid
// UTF-8) and bidirectional formatting characters each shown as one space; cut after 200
// bytes, without splitting a character, and marked "..." when cut.
std::string PrintableReply(const std::string& body, const std::string& accessId);
