#pragma once
// Ending the process at once, for failures that leave nothing to run: always with a status
// and a message, never by a signal (no core dump, and a launcher sees why the game stopped).
#include <string>

// Flushes the console and ends the process with the given status, without running
// destructors of anything still alive (so nothing is saved on the way out).
[[noreturn]] void StopProgramNow(int status);

// Writes "Fatal error: " and the reason to standard error (what in it acts on a terminal
// written out, as VisiblyEscaped does), then stops with status 1.
[[noreturn]] void StopWithFatalError(const std::string& reason);
