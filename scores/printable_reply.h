#pragma once
// The leaderboard server's reply as the console may show it.
#include <string>

// The reply without control characters or the access identifier, cut to one short line.
std::string PrintableReply(const std::string& body, const std::string& accessId);
