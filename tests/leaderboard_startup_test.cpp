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

}  // namespace

TEST(LeaderboardStartupTest, ProgramLoadsTheBoardAndNeverShowsTheIdentifier) {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    settings.haveStartScores = true;
    settings.startScores = "4321,321,21,1";
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());

    testsupport::TempFolder temp;
    const fs::path game = temp.path() / "game";
    fs::copy(VEXBANE_GAME_DIR, game, fs::copy_options::recursive);
    PointSettingsAt(game / "defaults.ini", server.host(), kAccessId);
    fs::remove(game / "saved.ini");
    const fs::path outputFile = temp.path() / "output.txt";

    const pid_t pid = StartProgram(game / "bin", outputFile);
    ASSERT_GT(pid, 0);
    const bool loaded =
        WaitForText(outputFile, "=== Leaderboard Initialization Complete ===", std::chrono::seconds(30));
    if (loaded && std::getenv("DISPLAY")) {
        // With a display the game keeps running: let it draw a moment, then close it as a
        // window manager would.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string close = std::string(VEXBANE_TOOLS_DIR) +
                                  "/vexbane_close_window Vexbane 10 >/dev/null 2>&1";
        EXPECT_EQ(std::system(close.c_str()), 0);
    }
    EXPECT_TRUE(WaitForExit(pid, std::chrono::seconds(60)));

    const std::string output = testsupport::ReadFile(outputFile);
    ASSERT_TRUE(loaded) << output;
    EXPECT_NE(output.find("Score #0 = 4321\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Successfully loaded 10 scores from API\n"), std::string::npos);
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
    // Nor any log or other file the program left behind, apart from its own settings.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".ini") continue;
        EXPECT_EQ(testsupport::ReadFile(entry.path()).find(kAccessId), std::string::npos)
            << entry.path();
    }
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
}
