#pragma once
// The real game binary run from a private copy of its folder on the display DISPLAY names,
// driven as a person drives it: keys and buttons held across frames the game has drawn, its
// console awaited line by line, pictures of its window kept in the build folder's
// screenshots/ for people to look at, and its window closed like a window manager's close
// button or left to end by itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/picture.h"
#include "support/private_display.h"
#include "support/screen_layout.h"

namespace testsupport {

// The lines of the text from the line `first` through the line `last` (to the end when
// `last` never comes); empty when `first` is absent.
inline std::vector<std::string> LinesBetween(const std::string& text, const std::string& first,
                                             const std::string& last) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    bool inside = false;
    for (std::string line; std::getline(stream, line);) {
        if (line == first) inside = true;
        if (inside) lines.push_back(line);
        if (inside && line == last) break;
    }
    return lines;
}

class DrivenGame {
public:
    // Starts the game in the folder's bin/ with its console captured beside the folder; through
    // the launcher when one is given (a program that ends by running the rest of its command
    // line in its own place, such as prlimit, so the pid stays the game's). With standardOutput
    // (a pipe, say), the game's standard output goes there instead, and Output() reads only
    // what the test itself puts beside the folder.
    explicit DrivenGame(const GameFolderCopy& game, std::vector<std::string> launcher = {},
                        const std::filesystem::path& standardOutput = {})
        : logs_(game.root().parent_path()), out_(logs_ / "game.out"), err_(logs_ / "game.err") {
        launcher.push_back((game.bin() / "vexbane").string());
        pid_ = detail::Spawn(launcher, game.bin(), standardOutput.empty() ? out_ : standardOutput, err_, true);
    }
    ~DrivenGame() {
        if (ended_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    DrivenGame(const DrivenGame&) = delete;
    DrivenGame& operator=(const DrivenGame&) = delete;

    pid_t Pid() const { return pid_; }

    // The game's window, found by its title "Vexbane"; false when it never showed.
    bool FindWindow() {
        window_ = driver_.FindWindow("Vexbane");
        return !window_.empty();
    }
    // Where the screens put things at the window's size (after FindWindow); W and H are 0 when
    // the size could not be read.
    ScreenLayout Layout() {
        int width = 0, height = 0;
        if (!driver_.WindowSize(window_, width, height)) width = height = 0;
        return ScreenLayout{static_cast<float>(width), static_cast<float>(height)};
    }

    pid_t pid() const { return pid_; }
    // The processor time the game has used so far, user and system, in seconds; -1 when it
    // could not be read.
    double CpuSeconds() const {
        const std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
        // The fields after the program's name (which may hold spaces), from the state on:
        // utime and stime are the 12th and 13th.
        const std::size_t after = stat.rfind(')');
        unsigned long long user = 0, system = 0;
        if (after == std::string::npos ||
            std::sscanf(stat.c_str() + after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                        &system) != 2)
            return -1.0;
        return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    std::string Output() const { return ReadFile(out_); }
    std::string Errors() const { return ReadFile(err_); }
    std::string Diagnostics() const {
        const std::string text = Output();
        return "\n--- stderr ---\n" + Errors() + "\n--- stdout (end) ---\n" +
               text.substr(text.size() > 8000 ? text.size() - 8000 : 0);
    }

    // Waits for the text after everything awaited so far; false when it never came.
    bool Await(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30)) {
        const std::size_t at = WaitForText(out_, text, mark_, timeout);
        if (at == std::string::npos) return false;
        mark_ = at + text.size();
        return true;
    }
    // The place in the console right after the text last awaited.
    std::size_t Mark() const { return mark_; }
    // Waits until the screens have drawn this many more frames from now (of that screen, when
    // given: "Rendering screen: " followed by its name). Leaves Await's place where it was, so
    // a line written while a key or button was held can still be awaited after.
    bool AwaitFrames(int frames, const std::string& screen = "") {
        const std::string line = "Rendering screen: " + screen;
        std::size_t from = Output().size();
        for (int i = 0; i < frames; ++i) {
            const std::size_t at = WaitForText(out_, line, from, std::chrono::seconds(10));
            if (at == std::string::npos) return false;
            from = at + line.size();
        }
        return true;
    }

    // Holds the key until `done` (which waits as long as it likes) says so, then lets go.
    bool PressKeyUntil(const std::string& key, const std::function<bool()>& done) {
        driver_.KeyDown(window_, key);
        const bool seen = done();
        driver_.KeyUp(window_, key);
        return seen;
    }
    // Holds the key until the game shows the expected line, then lets go.
    bool PressKeyUntil(const std::string& key, const std::string& expected) {
        return PressKeyUntil(key, [&] { return Await(expected); });
    }
    // Holds the key for a few frames, lets go and lets a few more pass.
    bool PressKey(const std::string& key, int frames = 2) {
        driver_.KeyDown(window_, key);
        const bool held = AwaitFrames(frames);
        driver_.KeyUp(window_, key);
        return AwaitFrames(frames) && held;
    }
    // Space held until the splash gives way to the menu.
    bool SkipSplash() {
        return PressKeyUntil("space", "[Splash] User skipped splash screens") && Await("Rendering screen: MAIN_MENU");
    }
    // Points at the place until the hovered screen is shown: the first frame drawn after the
    // move may have read its input before it, the second hands the pointer to Dear ImGui, the
    // third draws the hover, and the fourth begins once the third is presented.
    bool Hover(float x, float y) {
        driver_.MoveMouse(window_, x, y);
        return AwaitFrames(4);
    }
    // Points at the place and clicks, the button held for a few frames, and stays there until
    // Dear ImGui has taken in the release: a button acts on a release over it, and a pointer
    // moved on at once can carry the release off the button.
    bool Click(float x, float y) { return ClickToClose(x, y) && AwaitFrames(3); }
    // The same for a button that ends the program, after which no frame need follow.
    bool ClickToClose(float x, float y) {
        if (!Hover(x, y)) return false;
        driver_.MouseButton(true);
        const bool held = AwaitFrames(3);
        driver_.MouseButton(false);
        return held;
    }

    // The window's picture, taken beside the console and kept whole (even when another run
    // writes the same name at once) under that name in the build folder's screenshots/.
    bool Screenshot(const std::string& name, Picture& picture) {
        const std::filesystem::path taken = logs_ / name;
        if (!driver_.Screenshot(window_, taken) || !picture.Load(taken)) return false;
        const std::filesystem::path kept = VEXBANE_SCREENSHOT_DIR;
        std::filesystem::create_directories(kept);
        const std::filesystem::path partial = kept / (name + "." + std::to_string(::getpid()));
        std::filesystem::copy_file(taken, partial, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::rename(partial, kept / name);
        return true;
    }

    // Pictures taken one after the other until one shows what `shows` looks for (for screens
    // that change in real time); false when none did in time or a picture failed.
    bool ScreenshotUntil(const std::string& name, Picture& picture, const std::function<bool(const Picture&)>& shows,
                         std::chrono::seconds timeout = std::chrono::seconds(30)) {
        for (const auto deadline = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < deadline;) {
            if (!Screenshot(name, picture)) return false;
            if (shows(picture)) return true;
        }
        return false;
    }

    // Takes the window off the screen as a window manager's minimise does, and puts it back.
    void UnmapWindow() { driver_.Unmap(window_); }
    void MapWindow() { driver_.Map(window_); }

    // Asks the window to close as a window manager's close button does (a helper that fails
    // fails the test); true when the window went.
    bool RequestClose(int timeoutSeconds = 30) { return CloseGameWindow(pid_, logs_, timeoutSeconds); }
    bool WaitForExit(std::chrono::seconds timeout, int& status) {
        ended_ = detail::Wait(pid_, timeout, status, &peakKilobytes_);
        return ended_;
    }
    // The game's largest resident size over its run, once it has ended by itself; 0 before.
    long PeakResidentKilobytes() const { return peakKilobytes_; }

    // "Exit" on the main menu: the program ends by itself with status 0 and shuts its renderer
    // down in order.
    testing::AssertionResult ExitFromTheMenu(const ScreenLayout& layout) {
        if (!ClickToClose(layout.cx(), layout.MenuButtonY(4)))
            return testing::AssertionFailure() << "no frames drawn for the click on Exit" << Diagnostics();
        int status = -1;
        if (!WaitForExit(std::chrono::seconds(60), status))
            return testing::AssertionFailure() << "the game did not end after Exit" << Diagnostics();
        if (status != 0) return testing::AssertionFailure() << "the game ended with status " << status << Diagnostics();
        return ShutDownInOrder();
    }

    // After the game ended: the renderer was torn down after the main loop, its cleanup lines
    // in order between the game's own two.
    testing::AssertionResult ShutDownInOrder() const {
        const std::vector<std::string> lines =
            LinesBetween(Output(), "[Cleanup] Destroying renderer...", "[Cleanup] Renderer destroyed");
        if (lines.size() >= 4 && lines[1] == "[VulkanRenderer] Starting cleanup..." &&
            lines[lines.size() - 2] == "[VulkanRenderer] Cleanup complete" &&
            lines.back() == "[Cleanup] Renderer destroyed")
            return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure() << "the shutdown lines were:";
        for (const std::string& line : lines) failure << "\n  " << line;
        return failure << Diagnostics();
    }

private:
    WindowDriver driver_;
    std::filesystem::path logs_, out_, err_;
    std::string window_;
    pid_t pid_ = -1;
    bool ended_ = false;
    long peakKilobytes_ = 0;
    std::size_t mark_ = 0;
};

}  // namespace testsupport
