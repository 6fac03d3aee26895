// The real game binary from a private copy of the game folder: the window, the close
// sequence and the stop signals, signals that ask no stop and a console pipe whose reader goes
// away, the saved configuration, and the ways start-up can fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/game_config.h"
#include "support/driven_game.h"
#include "support/game_process.h"
#include "support/picture.h"
#include "support/private_display.h"
#include "support/screen_layout.h"

namespace fs = std::filesystem;
using testsupport::GameFolderCopy;
using testsupport::GameRun;
using testsupport::ReadFile;
using testsupport::RunGame;
using testsupport::WriteFile;

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

const std::vector<std::string> kCleanupLines{
    "[Cleanup] Starting shutdown sequence...", "[Cleanup] GPU idle confirmed", "[Cleanup] Game grid cleaned",
    "[Cleanup] Destroying renderer...",        "[Cleanup] Renderer destroyed", "[Cleanup] Registry cleared"};

std::vector<std::string> CleanupLines(const std::string& output) {
    const std::vector<std::string> lines = Lines(output);
    std::vector<std::string> cleanup;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(cleanup),
                 [](const std::string& line) { return line.rfind("[Cleanup]", 0) == 0; });
    return cleanup;
}

// Replaces one "key = value" line of the INI text.
std::string ReplaceSetting(std::string text, const std::string& key, const std::string& value) {
    const std::size_t start = text.find("\n" + key + " ");
    if (start == std::string::npos) return text;
    const std::size_t end = text.find('\n', start + 1);
    text.replace(start + 1, end - start - 1, key + " = " + value);
    return text;
}

std::string RemoveSection(std::string text, const std::string& header) {
    const std::size_t start = text.find(header);
    if (start == std::string::npos) return text;
    const std::size_t next = text.find("\n[", start + 1);
    text.erase(start, next == std::string::npos ? std::string::npos : next + 1 - start);
    return text;
}

void MakeOlderThanDefaults(const GameFolderCopy& game, const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(game.root() / "defaults.ini") - std::chrono::hours(1));
}

std::string Diagnostics(const GameRun& run) {
    return "\n--- stdout ---\n" + run.standardOutput + "\n--- stderr ---\n" + run.standardError;
}

// The settings as the game saves them when it started on the defaults and nothing changed.
std::string SavedFromDefaults(const GameFolderCopy& game) {
    ini::IniFile expected;
    std::istringstream loaded(ReadFile(game.root() / "defaults.ini"));
    expected.ParseIniStream(loaded);
    std::ostringstream text;
    expected.WriteIniStream(text);
    return text.str();
}

// A case that needs a display where there is none is skipped, and says so.
bool SkippedWithoutADisplay(bool needsDisplay, const char* name) {
    if (!needsDisplay || testsupport::HasDisplay()) return false;
    std::cout << "skipped (needs DISPLAY, which scripts/test starts Xvfb for): " << name << std::endl;
    return true;
}

// Hang-ups ignored while this lives, so that a game started meanwhile inherits them ignored,
// as from a launcher such as nohup.
class HangUpsIgnoredAtLaunch {
public:
    HangUpsIgnoredAtLaunch() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, &previous_);
    }
    ~HangUpsIgnoredAtLaunch() { ::sigaction(SIGHUP, &previous_, nullptr); }

private:
    struct sigaction previous_ {};
};

}  // namespace

TEST(GameProgram, WindowOpensAtConfiguredSizeAndClosesInOrder) {
    if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    GameFolderCopy game;
    const fs::path defaults = game.root() / "defaults.ini";
    std::string settings = ReadFile(defaults);
    settings = ReplaceSetting(settings, "width", "0x280");  // 640, in hexadecimal
    settings = ReplaceSetting(settings, "height", "480");
    WriteFile(defaults, settings);
    // An older saved file of other content: the defaults are loaded, and the saved file is
    // rewritten from them at the end.
    const fs::path saved = game.root() / "saved.ini";
    WriteFile(saved, "[Old]\nkey=1\n");
    MakeOlderThanDefaults(game, saved);

    const GameRun run = RunGame(game, /*closeWindow=*/true);
    ASSERT_TRUE(run.exited) << "the game did not end after the close request" << Diagnostics(run);
    EXPECT_EQ(run.exitStatus, 0) << Diagnostics(run);
    EXPECT_EQ(run.windowSize, "640x480");

    const std::vector<std::string> lines = Lines(run.standardOutput);
    EXPECT_EQ(CleanupLines(run.standardOutput), kCleanupLines) << Diagnostics(run);
    const auto start = std::find(lines.begin(), lines.end(), kCleanupLines[0]);
    ASSERT_NE(start, lines.end());
    ASSERT_NE(start, lines.begin());
    EXPECT_EQ(*(start - 1), "") << "the shutdown begins with an empty line";
    // The close button shut the renderer down inside the pump already.
    const auto destroying = std::find(lines.begin(), lines.end(), kCleanupLines[3]);
    ASSERT_NE(destroying + 1, lines.end());
    EXPECT_EQ(*(destroying + 1), kCleanupLines[4]);
    EXPECT_EQ(lines.back(), kCleanupLines[5]) << "nothing is written after the registry is cleared";

    EXPECT_EQ(ReadFile(saved), SavedFromDefaults(game));
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the saved settings carry the access identifier";
}

TEST(GameProgram, MissingDefaultsStopsSilentlyWithFailure) {
    GameFolderCopy game;
    fs::remove(game.root() / "defaults.ini");
    WriteFile(game.root() / "saved.ini", "[Window]\nwidth=1280\n");

    const GameRun run = RunGame(game, /*closeWindow=*/false, /*withDisplay=*/false, std::chrono::seconds(60));
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(ReadFile(game.root() / "saved.ini"), "[Window]\nwidth=1280\n");
}

TEST(GameProgram, SyntaxErrorStopsBeforeAnythingRunsAndSavesNothing) {
    GameFolderCopy game;
    const fs::path defaults = game.root() / "defaults.ini";
    WriteFile(defaults, "; settings\n\n[Window\nwidth = 1280\n");
    const fs::path saved = game.root() / "saved.ini";
    WriteFile(saved, "[Old]\nkey=1\n");
    MakeOlderThanDefaults(game, saved);
    const auto savedTime = fs::last_write_time(saved);

    const GameRun run = RunGame(game, /*closeWindow=*/false, /*withDisplay=*/false, std::chrono::seconds(60));
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_NE(run.standardError.find("../defaults.ini: l.3: ini parsing failed, section not closed"), std::string::npos)
        << Diagnostics(run);
    EXPECT_EQ(run.standardOutput.find("[Cleanup]"), std::string::npos) << Diagnostics(run);
    EXPECT_EQ(ReadFile(saved), "[Old]\nkey=1\n");
    EXPECT_EQ(fs::last_write_time(saved), savedTime);
}

TEST(GameProgram, DamagedSavedSettingsAreNamedWithTheWayBack) {
    GameFolderCopy game;
    const fs::path saved = game.root() / "saved.ini";
    WriteFile(saved, "[Window\n");  // newer than the defaults, so it is the one loaded

    const GameRun run = RunGame(game, /*closeWindow=*/false, /*withDisplay=*/false, std::chrono::seconds(60));
    ASSERT_TRUE(run.exited);
    EXPECT_NE(run.exitStatus, 0);
    EXPECT_NE(run.standardError.find("../saved.ini: l.1: ini parsing failed, section not closed (removing "
                                     "../saved.ini returns to the settings of ../defaults.ini)"),
              std::string::npos)
        << Diagnostics(run);
    EXPECT_EQ(ReadFile(saved), "[Window\n");
}

// A setting the game cannot start with, or no display, ends the run at once: status 1, the
// fatal line naming what failed, no shutdown and nothing saved.
TEST(GameProgram, StartUpErrorsEndWithTheirFatalLineWithoutShutdownOrSave) {
    struct Case {
        const char* name;
        bool withDisplay;
        std::function<std::string(const std::string&)> editDefaults;
        std::string fatalLine;
        std::string outputLine;  // empty: none required
    };
    const Case cases[] = {
        {"after the window opened", true, [](const std::string& text) { return RemoveSection(text, "[Shaders]"); },
         "Fatal error: ../defaults.ini: missing configuration section [Shaders]", ""},
        {"a width the window cannot take", true,
         [](const std::string& text) { return ReplaceSetting(text, "width", "0"); },
         "Fatal error: the game window could not be created: ../defaults.ini: [Window] width = \"0\": must be "
         "between 1 and 16384\n",
         "Failed to create window\n"},
        {"no display", false, [](const std::string& text) { return text; },
         "Fatal error: the game window could not be created: SDL video could not start: no display to open the "
         "window on: DISPLAY is not set\n",
         "Failed to create window\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (SkippedWithoutADisplay(c.withDisplay, c.name)) continue;
        GameFolderCopy game;
        const fs::path defaults = game.root() / "defaults.ini";
        WriteFile(defaults, c.editDefaults(ReadFile(defaults)));

        const GameRun run = RunGame(game, /*closeWindow=*/false, c.withDisplay, std::chrono::seconds(60));
        ASSERT_TRUE(run.exited) << Diagnostics(run);
        EXPECT_EQ(run.exitStatus, 1) << Diagnostics(run);
        EXPECT_NE(run.standardError.find(c.fatalLine), std::string::npos) << Diagnostics(run);
        EXPECT_NE(run.standardOutput.find(c.outputLine), std::string::npos) << Diagnostics(run);
        EXPECT_EQ(run.standardOutput.find("[Cleanup]"), std::string::npos) << Diagnostics(run);
        EXPECT_FALSE(fs::exists(game.root() / "saved.ini")) << "a failed run must not save";
    }
}

// A player who wants no settings kept links them to a null device. The game starts on the
// defaults (the device is older) and, at its end, leaves the device a device and says why it
// saved nothing.
TEST(GameProgram, SettingsLinkedToADeviceLeaveTheDeviceAsItWas) {
    if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    GameFolderCopy game;
    const fs::path device = game.root() / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(errno, EPERM);
        GTEST_SKIP() << "needs root to make a device node";
    }
    fs::create_symlink("null", game.root() / "saved.ini");
    MakeOlderThanDefaults(game, device);

    const GameRun run = RunGame(game, /*closeWindow=*/true);
    ASSERT_TRUE(run.exited) << Diagnostics(run);
    EXPECT_EQ(run.exitStatus, 0) << Diagnostics(run);
    EXPECT_NE(
        run.standardError.find(
            "[Config] Could not save ../saved.ini: it links to ../null, a character device, not a regular file\n"),
        std::string::npos)
        << Diagnostics(run);
    struct stat info {};
    ASSERT_EQ(::lstat(device.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, ::makedev(1, 3));
    EXPECT_EQ(fs::read_symlink(game.root() / "saved.ini"), "null");
    for (const auto& entry : fs::directory_iterator(game.root())) {
        EXPECT_EQ(entry.path().filename().string().rfind(".null.tmp-", 0), std::string::npos) << entry.path();
    }
}

// A stop signal at the menu ends the game in order, with its settings saved: SIGTERM and
// SIGINT, and the hang-up a terminal sends when it closes.
TEST(GameProgram, AStopSignalAtTheMenuSavesTheSettings) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const GameFolderCopy folder;
        testsupport::DrivenGame game(folder);
        ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
        ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
        ASSERT_EQ(::kill(game.Pid(), signal), 0);
        int status = -1;
        ASSERT_TRUE(game.WaitForExit(std::chrono::seconds(30), status)) << game.Diagnostics();
        EXPECT_EQ(status, 0) << game.Diagnostics();
        EXPECT_EQ(CleanupLines(game.Output()), kCleanupLines) << game.Diagnostics();
        EXPECT_EQ(ReadFile(folder.root() / "saved.ini"), SavedFromDefaults(folder)) << game.Diagnostics();
    }
}

// A signal that asks no stop leaves the game drawing, and a SIGTERM still ends it with its
// settings saved: a hang-up when the game was started with hang-ups ignored (nohup), and a
// broken pipe (sent by hand, as the console's reader going away would).
TEST(GameProgram, ASignalThatAsksNoStopLeavesTheGameRunning) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    struct Case {
        const char* what;
        int signal;
        bool ignoredAtLaunch;
    };
    for (const Case& c : {Case{"a hang-up ignored at launch", SIGHUP, true}, Case{"a broken pipe", SIGPIPE, false}}) {
        SCOPED_TRACE(c.what);
        const GameFolderCopy folder;
        std::optional<HangUpsIgnoredAtLaunch> ignored;
        if (c.ignoredAtLaunch) ignored.emplace();
        testsupport::DrivenGame game(folder);
        ignored.reset();
        ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
        ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
        ASSERT_EQ(::kill(game.Pid(), c.signal), 0);
        EXPECT_TRUE(game.AwaitFrames(30, "MAIN_MENU")) << game.Diagnostics();
        EXPECT_FALSE(fs::exists(folder.root() / "saved.ini"));
        ASSERT_EQ(::kill(game.Pid(), SIGTERM), 0);
        int status = -1;
        ASSERT_TRUE(game.WaitForExit(std::chrono::seconds(30), status)) << game.Diagnostics();
        EXPECT_EQ(status, 0) << game.Diagnostics();
        EXPECT_EQ(ReadFile(folder.root() / "saved.ini"), SavedFromDefaults(folder)) << game.Diagnostics();
    }
}

// The game's standard output into a pipe whose reader goes away: after the first lines of
// start-up (`| head -c 200`), or once the menu draws (a pager quit there). The game's writes to
// it fail from then on; it goes on drawing, and a stop request later still ends it in order
// with the settings saved.
TEST(GameProgram, AConsolePipeWhoseReaderGoesAwayLeavesTheGameRunning) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    // The studio's name in full green once the splash has faded it in: the game has started its
    // loop, and it draws.
    const auto showsTheSplash = [](testsupport::DrivenGame& game) {
        if (!game.FindWindow()) return false;
        const testsupport::ScreenLayout layout = game.Layout();
        testsupport::Picture splash;
        return game.ScreenshotUntil("console_pipe_closed.png", splash, [&](const testsupport::Picture& picture) {
            return picture.Count({0, 255, 0}, 4, layout.StudioTitleTop(), layout.StudioTitleBottom()) > 3000;
        });
    };
    // The menu says nothing more once drawn: the game works on, a second of processor time more.
    const auto worksOn = [](testsupport::DrivenGame& game) {
        const double before = game.CpuSeconds();
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
            if (before >= 0 && game.CpuSeconds() > before + 1.0) return true;
        }
        return false;
    };
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> enough;
        std::function<bool(testsupport::DrivenGame&)> goesOn;
        int stopSignal;
    };
    const Case cases[] = {
        {"closed during start-up", [](const std::string& read) { return read.size() >= 200; }, showsTheSplash,
         SIGTERM},
        {"closed at the menu",
         [](const std::string& read) { return read.find("Rendering screen: MAIN_MENU") != std::string::npos; },
         worksOn, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameFolderCopy folder;
        const fs::path pipe = folder.root().parent_path() / "console.pipe";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
        // Open before the game starts, which then finds its reader at once.
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        testsupport::DrivenGame game(folder, {}, pipe);
        std::string read;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             !c.enough(read) && std::chrono::steady_clock::now() < deadline;) {
            pollfd ready{reader, POLLIN, 0};
            char buffer[200];
            const ssize_t count = ::poll(&ready, 1, 100) > 0 ? ::read(reader, buffer, sizeof buffer) : -1;
            // Nothing yet, or no writer yet: the game may not have opened its end.
            if (count <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (count > 0) read.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(reader);
        WriteFile(folder.root().parent_path() / "game.out", read);  // for the diagnostics
        ASSERT_TRUE(c.enough(read)) << game.Diagnostics();

        EXPECT_TRUE(c.goesOn(game)) << "the game stopped after its console's reader went" << game.Diagnostics();
        ASSERT_EQ(::kill(game.Pid(), c.stopSignal), 0);
        int status = -1;
        ASSERT_TRUE(game.WaitForExit(std::chrono::seconds(30), status)) << game.Diagnostics();
        EXPECT_EQ(status, 0) << game.Diagnostics();
        EXPECT_EQ(ReadFile(folder.root() / "saved.ini"), SavedFromDefaults(folder)) << game.Diagnostics();
    }
}

// Settings handed around can carry bytes that act on a terminal: an escape sequence, a bell,
// a right-to-left override. Every line that repeats a setting or a path from them shows those
// written out, and lets printable text, "ü" among it, through as it is.
TEST(GameProgram, ControlBytesInSettingsAndPathsReachTheConsoleWrittenOut) {
    const std::string hostile = "\x1b[31m\x07\xe2\x80\xae\xc3\xbc";  // ESC [31m, BEL, U+202E, "ü"
    const std::string shown = "\\x1b[31m\\x07\\u202e\xc3\xbc";
    struct Case {
        const char* name;
        bool withDisplay;
        std::vector<std::pair<std::string, std::string>> settings;  // key, value
        std::vector<std::string> lines;  // each found in standard output or error
    };
    const Case cases[] = {
        {"a level file and a width",
         false,
         {{"levelFile", "../Levels/" + hostile + ".json"}, {"width", "12" + hostile}},
         {"\t[ERROR]\tGame level not found: ../Levels/" + shown + ".json\n",
          "Fatal error: ../defaults.ini: [Window] width = \"12" + shown + "\": field is not an int\n"}},
        {"a model folder and a shader",
         true,
         {{"modelPath", "../Models" + hostile}, {"vertex", "../Shaders/" + hostile + ".hlsl"}},
         {"\t[ERROR]\tH2B Not Found: ../Models" + shown + "/",
          "ERROR: File \"../Shaders/" + shown + ".hlsl\" Not Found!\n",
          "Fatal error: vertex shader \"../Shaders/" + shown + ".hlsl\" is missing or empty\n"}},
        {"a background and a font",
         true,
         {{"background", "../Images/" + hostile + ".png"}, {"fontMainMenu", "../Fonts/" + hostile + ".ttf"}},
         {"[VulkanRenderer] Background image \"../Images/" + shown + ".png\" could not be loaded: ",
          "[VulkanRenderer] Font \"../Fonts/" + shown + ".ttf\" could not be loaded; "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (SkippedWithoutADisplay(c.withDisplay, c.name)) continue;
        GameFolderCopy game;
        const fs::path defaults = game.root() / "defaults.ini";
        std::string text = ReadFile(defaults);
        for (const auto& [key, value] : c.settings) text = ReplaceSetting(text, key, value);
        WriteFile(defaults, text);

        // The last case reaches the menu, and its window is closed.
        const GameRun run = RunGame(game, /*closeWindow=*/c.withDisplay, c.withDisplay, std::chrono::seconds(60));
        ASSERT_TRUE(run.exited) << Diagnostics(run);
        const std::string console = run.standardOutput + run.standardError;
        for (const std::string& line : c.lines) EXPECT_NE(console.find(line), std::string::npos) << line;
        for (const std::string raw : {"\x1b", "\x07", "\xe2\x80\xae"}) {
            EXPECT_EQ(console.find(raw), std::string::npos) << "a raw control byte: " << Diagnostics(run);
        }
    }
}

// A link loop where the saved settings stand ("ln -s saved.ini saved.ini", or two links to
// each other) once stopped the game with the library's bare "filesystem error". It is a saved
// file that cannot be read, named with the way back like any other, and left as it is.
TEST(GameProgram, ALinkLoopAtTheSavedSettingsIsNamedWithTheWayBack) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> loops = {
        {{"saved.ini", "saved.ini"}},
        {{"saved.ini", "other.ini"}, {"other.ini", "saved.ini"}},
    };
    for (const auto& links : loops) {
        SCOPED_TRACE(std::to_string(links.size()) + " link(s)");
        GameFolderCopy game;
        for (const auto& [link, target] : links) fs::create_symlink(target, game.root() / link);

        const GameRun run = RunGame(game, /*closeWindow=*/false, /*withDisplay=*/false, std::chrono::seconds(60));
        ASSERT_TRUE(run.exited) << Diagnostics(run);
        EXPECT_EQ(run.exitStatus, 1) << Diagnostics(run);
        EXPECT_NE(run.standardError.find("Fatal error: ../saved.ini: cannot be read: Too many levels of symbolic links "
                                         "(removing ../saved.ini returns to the settings of ../defaults.ini)\n"),
                  std::string::npos)
            << Diagnostics(run);
        for (const auto& [link, target] : links) EXPECT_EQ(fs::read_symlink(game.root() / link), target);
    }
}
