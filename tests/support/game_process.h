#pragma once
// Runs the real game binary from a private copy of the staged game folder, the way a player
// starts it (working folder bin/), with its console captured. Optionally asks its window to
// close like a window manager's close button, through our X11 helper.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace testsupport {

struct GameRun {
    bool exited = false;  // ended by itself (not killed for taking too long)
    int exitStatus = -1;  // valid when exited
    std::string standardOutput;
    std::string standardError;
    std::string windowSize;  // "WIDTHxHEIGHT" when the window was found and closed
    long peakResidentKilobytes = 0;  // the largest of the game and the children it waited for
    double cpuSeconds = 0;  // the processor time of the game and the children it waited for
};

// A fresh copy of the staged game folder, without the files the game writes at run time.
// The copy's leaderboard host is a loopback port where nothing listens, so the start-up
// request fails at once whatever other programs on this machine serve on the default port.
// Another staged folder (such as a sanitizer build's) can be copied instead of this build's.
class GameFolderCopy {
public:
    explicit GameFolderCopy(const std::filesystem::path& staged = VEXBANE_GAME_DIR) : root_(temp_.path() / "game") {
        std::filesystem::copy(staged, root_, std::filesystem::copy_options::recursive);
        // What the game writes while it runs: a developer's own run of the staged folder must
        // never change what a test sees.
        for (const char* written : {"saved.ini", "bin/highscores.dat", "bin/CPULevelLog.txt", "bin/imgui.ini"}) {
            std::filesystem::remove(root_ / written);
        }
        const std::filesystem::path defaults = root_ / "defaults.ini";
        std::string settings = ReadFile(defaults);
        const std::size_t host = settings.find("\nhost");
        if (host != std::string::npos) {
            const std::size_t end = settings.find('\n', host + 1);
            settings.replace(host + 1, end - host - 1, "host = 127.0.0.1:1");
            WriteFile(defaults, settings);
        }
    }
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path bin() const { return root_ / "bin"; }

private:
    TempFolder temp_;
    std::filesystem::path root_;
};

inline bool HasDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

namespace detail {

inline pid_t Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& outFile, const std::filesystem::path& errFile, bool withDisplay) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) ::_exit(126);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (!withDisplay) ::unsetenv("DISPLAY");
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Waits for the process; kills it after the timeout. Returns true when it ended by itself.
// With peakKilobytes, the largest resident size of it and of the children it waited for; with
// cpuSeconds, the processor time they used, user and system.
inline bool Wait(pid_t pid, std::chrono::seconds timeout, int& exitStatus, long* peakKilobytes = nullptr,
                 double* cpuSeconds = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    while (true) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (peakKilobytes != nullptr) *peakKilobytes = usage.ru_maxrss;
    if (cpuSeconds != nullptr) {
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return true;
}

}  // namespace detail

// Asks the window titled "Vexbane" of process gamePid to close, through our X11 helper, and
// waits for it to go (each up to timeoutSeconds). A helper that fails fails the calling
// test, with its message: the game it should have closed would otherwise run on unseen.
// With windowSize, the window's size as "WIDTHxHEIGHT" goes there. Returns true when closed.
inline bool CloseGameWindow(pid_t gamePid, const std::filesystem::path& logs, int timeoutSeconds,
                            std::string* windowSize = nullptr) {
    std::vector<std::string> arguments{std::string(VEXBANE_TOOLS_DIR) + "/vexbane_close_window"};
    if (windowSize != nullptr) arguments.push_back("--print-size");
    arguments.insert(arguments.end(), {"--pid", std::to_string(gamePid), "Vexbane", std::to_string(timeoutSeconds)});
    const std::filesystem::path outFile = logs / "close.out";
    const std::filesystem::path errFile = logs / "close.err";
    const pid_t closer = detail::Spawn(arguments, logs, outFile, errFile, true);
    int status = -1;
    const bool ended = detail::Wait(closer, std::chrono::seconds(2 * timeoutSeconds + 10), status);
    if (windowSize != nullptr) {
        *windowSize = ReadFile(outFile);
        while (!windowSize->empty() && windowSize->back() == '\n') windowSize->pop_back();
    }
    if (ended && status == 0) return true;
    ADD_FAILURE() << "the close helper " << (ended ? "failed with status " + std::to_string(status) : "hung") << ": "
                  << ReadFile(errFile);
    return false;
}

// Starts the game in game.bin(); with closeWindow, waits for its window titled "Vexbane",
// records its size and closes it, closeAfter after the start (the game draws frames
// meanwhile); a close that fails fails the calling test. Without a display, DISPLAY is
// removed from the game's environment.
inline GameRun RunGame(const GameFolderCopy& game, bool closeWindow, bool withDisplay = true,
                       std::chrono::seconds timeout = std::chrono::seconds(120),
                       std::chrono::seconds closeAfter = std::chrono::seconds(0)) {
    const std::filesystem::path logs = game.root().parent_path();
    const std::filesystem::path outFile = logs / "game.out";
    const std::filesystem::path errFile = logs / "game.err";
    const pid_t gamePid = detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(), outFile, errFile, withDisplay);

    GameRun run;
    // A window that would not close has failed the test already: end the game soon after.
    if (closeWindow) {
        std::this_thread::sleep_for(closeAfter);
        if (!CloseGameWindow(gamePid, logs, 90, &run.windowSize)) timeout = std::min(timeout, std::chrono::seconds(5));
    }
    run.exited = detail::Wait(gamePid, timeout, run.exitStatus, &run.peakResidentKilobytes, &run.cpuSeconds);
    run.standardOutput = ReadFile(outFile);
    run.standardError = ReadFile(errFile);
    return run;
}

}  // namespace testsupport
