#include "GW/GLog.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <mutex>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/terminal_text.h"

namespace GW {
namespace SYSTEM {

struct GLog::State {
    std::FILE* file = nullptr;
    bool echo = false;
    std::mutex mutex;

    ~State() {
        if (file != nullptr) std::fclose(file);
    }
};

void FormatLogTimestamp(char (&out)[25]) {
    // English names by hand: the stamp must not change with the process locale.
    static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(out, sizeof out, "%s %s %2d %02d:%02d:%02d %04d", kWeekdays[local.tm_wday % 7],
                  kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  (local.tm_year + 1900) % 10000);
}

GReturn GLog::Init(const char* fileName) {
    state_.reset();
    if (fileName == nullptr) return GReturn::FAILURE;
    std::FILE* file = std::fopen(fileName, "ab");
    if (file == nullptr) return GReturn::FAILURE;
    state_ = std::make_shared<State>();
    state_->file = file;
    return GReturn::SUCCESS;
}

GReturn GLog::EchoToConsole(bool echo) {
    if (!state_) return GReturn::FAILURE;
    state_->echo = echo;
    return GReturn::SUCCESS;
}

GReturn GLog::WriteCategorized(const char* category, const char* text) {
    if (!state_) return GReturn::FAILURE;
    char stamp[25];
    FormatLogTimestamp(stamp);
    std::string line = "[";
    line += stamp;
    line += "] ThreadID[";
    line += std::to_string(static_cast<long>(syscall(SYS_gettid)));
    line += "]\t[";
    line += category != nullptr ? category : "";
    line += "]\t";
    // The text names files from the settings, which may hold bytes that act on a terminal.
    line += VisiblyEscaped(text != nullptr ? text : "");

    std::lock_guard<std::mutex> lock(state_->mutex);
    // The file keeps the kit's line ends; the console copy is written on the caller's thread so
    // it stays in order with the game's other console lines.
    std::string fileLine = line + "\r\n";
    bool written = std::fwrite(fileLine.data(), 1, fileLine.size(), state_->file) == fileLine.size();
    std::fflush(state_->file);
    if (state_->echo) std::cout << line << '\n';
    return written ? GReturn::SUCCESS : GReturn::FAILURE;
}

}  // namespace SYSTEM
}  // namespace GW
