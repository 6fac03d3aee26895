#pragma once
// An X display of the test's own: an Xvfb server for the length of a test, so the windows,
// keyboard focus and pointer of tests running side by side never meet this test's input.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
    // Starts Xvfb with one screen of the given size; name() is empty when it did not start.
    explicit PrivateDisplay(const std::string& screenSize = "1920x1080x24") {
        int numberPipe[2];
        if (::pipe(numberPipe) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(numberPipe[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            // Without these each large frame costs many times more inside Xvfb. Without
            // -noreset the server resets whenever its last client leaves, and drops the
            // connections that arrive meanwhile.
            ::setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456", 1);
            const std::string fd = std::to_string(numberPipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screenSize.c_str(), "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(numberPipe[1]);
        if (pid_ > 0) name_ = ReadDisplayNumber(numberPipe[0]);
        ::close(numberPipe[0]);
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":N", or empty.
    const std::string& name() const { return name_; }

private:
    // Xvfb writes its display number once it accepts clients.
    static std::string ReadDisplayNumber(int fd) {
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(fd, &c, 1) != 1) break;
            if (c == '\n') return number.empty() ? "" : ":" + number;
            number += c;
        }
        return "";
    }

    pid_t pid_ = -1;
    std::string name_;
};

// Makes the display the one that the games this test starts open their windows on, where a
// window found by its title can only be theirs.
inline void UsePrivateDisplay(const PrivateDisplay& display) {
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
}

// Drives windows on the display DISPLAY names, as a person would: keys and buttons through
// xdotool (focus, then the XTEST extension), pictures through ImageMagick's import.
class WindowDriver {
public:
    // The window of that title, waiting for it to appear; empty when it never did.
    std::string FindWindow(const std::string& title) {
        const std::string id = Xdotool({"search", "--sync", "--name", "^" + title + "$"}, std::chrono::seconds(60));
        return id.substr(0, id.find('\n'));
    }
    void KeyDown(const std::string& window, const std::string& key) {
        Xdotool({"windowfocus", "--sync", window, "keydown", key});
    }
    void KeyUp(const std::string& window, const std::string& key) {
        Xdotool({"windowfocus", "--sync", window, "keyup", key});
    }
    // Client pixels of the window.
    void MoveMouse(const std::string& window, float x, float y) {
        Xdotool({"mousemove", "--window", window, std::to_string(static_cast<int>(x)),
                 std::to_string(static_cast<int>(y))});
    }
    void MouseButton(bool down) { Xdotool({down ? "mousedown" : "mouseup", "1"}); }
    // Takes the window off the screen as a window manager's minimise does, or puts it back;
    // returns once the display has done so.
    void Unmap(const std::string& window) { Xdotool({"windowunmap", "--sync", window}); }
    void Map(const std::string& window) { Xdotool({"windowmap", "--sync", window}); }
    // The window's client size; false when xdotool could not tell.
    bool WindowSize(const std::string& window, int& width, int& height) {
        const std::string geometry = Xdotool({"getwindowgeometry", window});
        const std::size_t at = geometry.find("Geometry: ");
        return at != std::string::npos && std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height) == 2;
    }
    // The window's picture as a PNG file.
    bool Screenshot(const std::string& window, const std::filesystem::path& file) {
        Run({"/usr/bin/import", "-window", window, "png:" + file.string()}, std::chrono::seconds(30));
        return std::filesystem::exists(file);
    }

private:
    std::string Xdotool(const std::vector<std::string>& arguments,
                        std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return Run(command, timeout);
    }
    // Runs the program to its end (or the timeout); its standard output.
    std::string Run(const std::vector<std::string>& command, std::chrono::seconds timeout) {
        const std::filesystem::path out = folder_.path() / "tool.out";
        const pid_t pid = detail::Spawn(command, folder_.path(), out, folder_.path() / "tool.err", true);
        int status = -1;
        detail::Wait(pid, timeout, status);
        return ReadFile(out);
    }

    TempFolder folder_;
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
inline bool SkipSplash(WindowDriver& driver, const std::string& window, const std::filesystem::path& console) {
    driver.KeyDown(window, "space");
    const bool skipped = WaitForText(console, "[Splash] User skipped splash screens") != std::string::npos;
    driver.KeyUp(window, "space");
    return skipped;
}

}  // namespace testsupport
