#pragma once
// A display of the test's own: a private Xvfb started for one test and ended with it, with
// the test process's DISPLAY pointing at it. Games and tools started afterwards open their
// windows there, so keys, clicks and screenshots reach this test's game only, whatever else
// runs side by side on the shared display. Keys and buttons go through xdotool (focus, then
// the XTEST extension), as a person's would.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/game_process.h"
#include "support/temp_folder.h"

namespace testsupport {

class PrivateDisplay {
public:
    // Large enough for a 1280x720 window placed at (100, 100).
    explicit PrivateDisplay(const std::string& screen = "1600x1000x24") {
        const std::filesystem::path numberFile = folder_.path() / "display";
        // The allocator settings keep Xvfb's cost per presented frame low (see scripts/xvfb.sh).
        ::setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456", 1);
        server_ = detail::Spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"},
                                folder_.path(), numberFile, folder_.path() / "xvfb.err", false);
        ::unsetenv("GLIBC_TUNABLES");
        // Xvfb writes its display number once it accepts clients.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string number = ReadFile(numberFile);
            if (!number.empty() && number.back() == '\n') {
                display_ = ":" + number.substr(0, number.size() - 1);
                ::setenv("DISPLAY", display_.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PrivateDisplay() {
        ::kill(server_, SIGTERM);
        int status = 0;
        ::waitpid(server_, &status, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool Started() const { return !display_.empty(); }

    // Runs xdotool with these arguments on this display; its standard output.
    std::string Xdotool(const std::vector<std::string>& arguments, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Run(command, timeout);
    }

    // The window of that title, waiting for it to appear; empty when it never did.
    std::string FindWindow(const std::string& title) {
        std::string id = Xdotool({"search", "--sync", "--name", "^" + title + "$"}, std::chrono::seconds(60));
        id = id.substr(0, id.find('\n'));
        return id;
    }
    void KeyDown(const std::string& window, const std::string& key) {
        Xdotool({"windowfocus", "--sync", window, "keydown", key});
    }
    void KeyUp(const std::string& window, const std::string& key) {
        Xdotool({"windowfocus", "--sync", window, "keyup", key});
    }
    // Client pixels of the window.
    void MoveMouse(const std::string& window, float x, float y) {
        Xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(x)), std::to_string(static_cast<int>(y))});
    }
    void MouseButton(bool down) { Xdotool({down ? "mousedown" : "mouseup", "1"}); }

    // The window's picture as a PNG file.
    bool Screenshot(const std::string& window, const std::filesystem::path& file) {
        Run({"/usr/bin/import", "-window", window, "png:" + file.string()}, std::chrono::seconds(30));
        return std::filesystem::exists(file);
    }

private:
    std::string Run(const std::vector<std::string>& command, std::chrono::seconds timeout) {
        const std::filesystem::path out = folder_.path() / "tool.out";
        const pid_t pid = detail::Spawn(command, folder_.path(), out, folder_.path() / "tool.err", true);
        int status = -1;
        detail::Wait(pid, timeout, status);
        return ReadFile(out);
    }

    TempFolder folder_;
    pid_t server_ = -1;
    std::string display_;
};

// Waits until the file (a game's captured console) holds the text at or after `from`; its
// position, or npos when the time ran out.
inline std::size_t WaitForText(const std::filesystem::path& file, const std::string& text, std::size_t from = 0,
                               std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const std::string content = ReadFile(file);
        const std::size_t found = from <= content.size() ? content.find(text, from) : std::string::npos;
        if (found != std::string::npos || std::chrono::steady_clock::now() >= deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Holds Space until the game reports the splash skipped, then lets go.
inline bool SkipSplash(PrivateDisplay& display, const std::string& window, const std::filesystem::path& console) {
    display.KeyDown(window, "space");
    const bool skipped = WaitForText(console, "[Splash] User skipped splash screens") != std::string::npos;
    display.KeyUp(window, "space");
    return skipped;
}

}  // namespace testsupport
