// The whole program started against the test leaderboard server: the board loads, and the
// access identifier shows up in nothing the program prints or logs. A server it cannot reach,
// or a host it cannot use, leaves it going on the default scores.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "hostile_http_peer.h"
#include "leaderboard_server_process.h"
#include "support/driven_game.h"
#include "support/game_process.h"
#include "support/private_display.h"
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
        if (section == "[OnlineLeaderboard]" && line.rfind("accessId", 0) == 0) { line = "accessId=" + id; }
        out << line << "\n";
    }
    testsupport::WriteFile(ini, out.str());
}

// Runs the program from a copy of the game folder pointed at host. With a display, its
// window is closed once it is up (found by the program's pid, so parallel tests' windows
// are left alone); a window that came up shows start-up went on past the board.
testsupport::GameRun RunProgramAgainst(const testsupport::GameFolderCopy& game, const std::string& host,
                                       const std::string& id = kAccessId) {
    PointSettingsAt(game.root() / "defaults.ini", host, id);
    std::error_code ignored;
    fs::remove(game.root() / "saved.ini", ignored);
    const bool display = testsupport::HasDisplay();
    return testsupport::RunGame(game, display, display, std::chrono::seconds(120));
}

// The identifier in no file the program left behind, apart from its own settings.
void ExpectIdentifierInNoFile(const fs::path& game) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".ini") continue;
        EXPECT_EQ(testsupport::ReadFile(entry.path()).find(kAccessId), std::string::npos) << entry.path();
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
    const testsupport::GameFolderCopy game;

    const testsupport::GameRun run = RunProgramAgainst(game, server.host());

    const std::string& output = run.standardOutput;
    EXPECT_TRUE(run.exited);
    if (testsupport::HasDisplay()) { EXPECT_FALSE(run.windowSize.empty()) << output; }
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\nScore #0 = 4321\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Successfully loaded 10 scores from API\n"
                          "Leaderboard initialized with 10 entries\n"
                          "=== Leaderboard Initialization Complete ===\n"),
              std::string::npos);
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
    EXPECT_EQ(run.standardError.find(kAccessId), std::string::npos) << run.standardError;
    ExpectIdentifierInNoFile(game.root());
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
}

TEST(LeaderboardStartupTest, ProgramGoesOnWhenTheServerIsDown) {
    const testsupport::GameFolderCopy game;
    const testsupport::GameRun run = RunProgramAgainst(game, "127.0.0.1:" + std::to_string(ClosedLoopbackPort()));

    const std::string& output = run.standardOutput;
    EXPECT_TRUE(run.exited);
    if (testsupport::HasDisplay()) { EXPECT_FALSE(run.windowSize.empty()) << output; }
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\nError: Connection (2)\n"
                          "Error getting scores from API\n"
                          "Failed to load from API, initializing with default scores\n"
                          "Leaderboard initialized with 10 entries\n"
                          "=== Leaderboard Initialization Complete ===\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
    EXPECT_EQ(run.standardError.find(kAccessId), std::string::npos) << run.standardError;
    ExpectIdentifierInNoFile(game.root());
}

// An identifier that carries a scores parameter of its own, against a server whose identifier
// is its first part: start-up fetches, and the server's board stays as it was.
TEST(LeaderboardStartupTest, AnIdentifierWithAScoresParameterLeavesTheServersBoardAsItWas) {
    const std::string stored = "4321,321,21,1,0,0,0,0,0,0";
    LeaderboardServerProcess::Settings settings;
    settings.accessId = "abc";
    settings.haveStartScores = true;
    settings.startScores = stored;
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());
    const testsupport::GameFolderCopy game;

    const testsupport::GameRun run = RunProgramAgainst(game, server.host(), "abc&scores=1,2,3,4,5,6,7,8,9,10");

    const std::string& output = run.standardOutput;
    EXPECT_TRUE(run.exited);
    if (testsupport::HasDisplay()) { EXPECT_FALSE(run.windowSize.empty()) << output; }
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\nError: server answered HTTP status 403\n"
                          "Error getting scores from API\n"
                          "Failed to load from API, initializing with default scores\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(server.StoredScores(), stored);
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
}

// The server's URL pasted as the host once printed only "Error: Connection (2)": the game
// names the file and the setting, asks the server nothing, and goes on on the default scores.
TEST(LeaderboardStartupTest, AUrlAsTheHostIsNamedAndNothingIsSent) {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());
    const testsupport::GameFolderCopy game;

    const testsupport::GameRun run = RunProgramAgainst(game, "http://" + server.host());

    const std::string& output = run.standardOutput;
    EXPECT_TRUE(run.exited);
    if (testsupport::HasDisplay()) { EXPECT_FALSE(run.windowSize.empty()) << output; }
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\n"
                          "Error: ../defaults.ini: [OnlineLeaderboard] host: a host name has no \"/\" (give name or "
                          "name:port, without http:// or a path)\n"
                          "Error getting scores from API\n"
                          "Failed to load from API, initializing with default scores\n"),
              std::string::npos)
        << output;
    EXPECT_TRUE(server.RequestTargets().empty());
}

// The one test that waits for the game's own deadline: a server that drips its reply holds
// start-up for ten seconds, and then the game goes on with the default scores.
TEST(LeaderboardStartupTest, ADrippingServerHoldsStartUpNoLongerThanTheDeadline) {
    HostileHttpPeer peer({HostileHttpPeer::Behaviour::Drip, HttpReply("{\"scores\":\"9,8,7,6,5,4,3,2,1,0\"}"),
                          std::chrono::milliseconds(1000)});
    const testsupport::GameFolderCopy game;
    PointSettingsAt(game.root() / "defaults.ini", peer.host(), kAccessId);

    const auto start = std::chrono::steady_clock::now();
    // Without a display, start-up goes on to the window and stops there.
    const testsupport::GameRun run = testsupport::RunGame(game, false, false, std::chrono::seconds(60));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const std::string& output = run.standardOutput;
    EXPECT_TRUE(run.exited);
    EXPECT_GE(seconds, 10.0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\nError: no complete reply within 10 s\n"
                          "Error getting scores from API\n"
                          "Failed to load from API, initializing with default scores\n"
                          "Leaderboard initialized with 10 entries\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Failed to create window"), std::string::npos) << output;
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
}

// A host longer than a host name can be, in the defaults, once ended every start inside the
// HTTP library; the game names the setting, plays on the default scores and reaches its menu.
TEST(LeaderboardStartupTest, AHostLongerThanANameCanBeIsNamedAndTheMenuComesUp) {
    // A display of its own: keys sent to this window must not land in another test's.
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    const testsupport::GameFolderCopy folder;
    PointSettingsAt(folder.root() / "defaults.ini", std::string(15000, 'a'), kAccessId);

    testsupport::DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
    ASSERT_TRUE(game.ExitFromTheMenu(layout));

    const std::string output = game.Output();
    EXPECT_NE(output.find("\n=== Initializing Leaderboard ===\n"
                          "Error: ../defaults.ini: [OnlineLeaderboard] host: longer than a host name can be (15000 "
                          "characters, at most 253)\n"
                          "Error getting scores from API\n"
                          "Failed to load from API, initializing with default scores\n"
                          "Leaderboard initialized with 10 entries\n"
                          "=== Leaderboard Initialization Complete ===\n"),
              std::string::npos)
        << game.Diagnostics();
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << game.Diagnostics();
    EXPECT_EQ(game.Errors().find(kAccessId), std::string::npos) << game.Errors();
}
