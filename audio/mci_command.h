#pragma once
// Sending media-control command strings, with failures reported on the console.

#include <string>

// Sends one command with no reply buffer. True on success; on failure writes
// "[MCI ERROR] Command: <command> -> <error text>" to the wide console and returns false.
bool SendMciCommand(const std::wstring& command);

// Writes one wide line to standard output and flushes it. See the definition for why this is
// not always std::wcout.
void WriteWideConsoleLine(const std::wstring& line);
