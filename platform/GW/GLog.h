#pragma once
// The kit's categorised log file. A GLog is a cheap handle: copies share one open file, so the
// level loader can hand its log by value to every step and all of them append to the same file.

#include <memory>

#include "GW/GReturn.h"

namespace GW {
namespace SYSTEM {

class GLog {
public:
    // Opens fileName for appending, creating it when missing. On failure the handle stays empty
    // and every later write is dropped (neither the file nor the console sees it).
    GReturn Init(const char* fileName);

    // Switches the copy of every line to standard output on or off.
    GReturn EchoToConsole(bool echo);

    // Writes "[<date>] ThreadID[<id>]\t[<category>]\t<text>\r\n".
    GReturn WriteCategorized(const char* category, const char* text);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// "Www Mmm dd hh:mm:ss yyyy": the 24-character local time stamp of every log line.
void FormatLogTimestamp(char (&out)[25]);

}  // namespace SYSTEM
}  // namespace GW
