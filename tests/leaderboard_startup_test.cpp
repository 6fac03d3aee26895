// The whole program started against the test leaderboard server: the board loads, and the
// access identifier shows up in nothing the program prints or logs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "leaderboard_server_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Recognisable, so a leak anywhere is found by a plain search.
const std::string kAccessId = "feedface-cafe-4bee-8dad-0123deadbeef";

// Points the [OnlineLeaderboard] settings of an INI file at host and the identifier.
void PointSettingsAt(const fs::path& ini, const std::string& host, const std::string& id) {
    std::istringstream in(testsupport::ReadFile(ini));
    std::ostringstream out;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') section = line.substr(0, line.find(']') + 1);
        if (section == "[OnlineLeaderboard]" && line.rfind("host", 0) == 0) line = "host=" + host;
        if (section == "[OnlineLeaderboard]" && line.rfind("accessId", 0) == 0) {
            line = "accessId=" + id;
        }
        out << line << "\n";
    }
    testsupport::WriteFile(ini, out.str());
}

bool WaitForText(const fs::path& file, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (testsupport::ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Waits for the child to end by itself; kills it after the limit. True when it ended alone.
bool WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

pid_t StartProgram(const fs::path& binFolder, const fs::path& outputFile) {
    const std::string program = (binFolder / "vexbane").string();
    const std::string folder = binFolder.string();
    const std::string output = outputFile.string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || chdir(folder.c_str()) != 0) _exit(127);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Runs the program from a copy of the game folder pointed at host; returns what it printed.
// With a display the game keeps running, so once the board is loaded it is closed as a
// window manager would; a close that finds the window shows start-up went on past the board.
struct ProgramRun {
    std::string output;
    bool boardLoaded = false;
    bool windowClosed = false;
    bool exited = false;
};

ProgramRun RunProgramAgainst(const std::string& host, const fs::path& temp) {
    const fs::path game = temp / "game";
    fs::copy(VEXBANE_GAME_DIR, game, fs::copy_options::recursive);
    PointSettingsAt(game / "defaults.ini", host, kAccessId);
    fs::remove(game / "saved.ini");
    const fs::path outputFile = temp / "output.txt";

    ProgramRun run;
    const pid_t pid = StartProgram(game / "bin", outputFile);
    if (pid <= 0) return run;
    run.boardLoaded = WaitForText(outputFile, "=== Leaderboard Initialization Complete ===",
                                  std::chrono::seconds(30));
    if (run.boardLoaded && std::getenv("DISPLAY")) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string close = std::string(VEXBANE_TOOLS_DIR) +
                                  "/vexbane_close_window Vexbane 10 >/dev/null 2>&1";
        run.windowClosed = std::system(close.c_str()) == 0;
    }
    run.exited = WaitForExit(pid, std::chrono::seconds(60));
    run.output = testsupport::ReadFile(outputFile);
    return run;
}

// The identifier in no file the program left behind, apart from its own settings.
void ExpectIdentifierInNoFile(const fs::path& game) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".ini") continue;
        EXPECT_EQ(testsupport::ReadFile(entry.path()).find(kAccessId), std::string::npos)
            << entry.path();
    }
}

}  // namespace

TEST(LeaderboardStartupTest, ProgramLoadsTheBoardAndNeverShowsTheIdentifier) {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    settings.haveStartScores = true;
    settings.startScores = "4321,321,21,1";
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());
    testsupport::TempFolder temp;

    const ProgramRun run = RunProgramAgainst(server.host(), temp.path());

    EXPECT_TRUE(run.exited);
    ASSERT_TRUE(run.boardLoaded) << run.output;
    if (std::getenv("DISPLAY")) {
        EXPECT_TRUE(run.windowClosed);
    }
    EXPECT_NE(run.output.find("Score #0 = 4321\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Successfully loaded 10 scores from API\n"), std::string::npos);
    EXPECT_EQ(run.output.find(kAccessId), std::string::npos) << run.output;
    ExpectIdentifierInNoFile(temp.path() / "game");
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
}

TEST(LeaderboardStartupTest, ProgramGoesOnWhenTheServerIsDown) {
    testsupport::TempFolder temp;
    const ProgramRun run =
        RunProgramAgainst("127.0.0.1:" + std::to_string(ClosedLoopbackPort()), temp.path());

    EXPECT_TRUE(run.exited);
    ASSERT_TRUE(run.boardLoaded) << run.output;
    if (std::getenv("DISPLAY")) {
        EXPECT_TRUE(run.windowClosed) << run.output;
    }
    EXPECT_NE(run.output.find("Error: Connection (2)\nError getting scores from API\n"
                              "Failed to load from API, initializing with default scores\n"
                              "Leaderboard initialized with 10 entries\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find(kAccessId), std::string::npos) << run.output;
    ExpectIdentifierInNoFile(temp.path() / "game");
}
