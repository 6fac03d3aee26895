// The real game played through its window on a display of the test's own: a short game on a
// low board ends on the game-over screen, initials typed with the arrow keys reach
// "highscores.dat" and the test leaderboard server, and "Return to Menu" goes back to the
// menu. Every key and button is held across frames the game has drawn.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "leaderboard_server_process.h"
#include "support/driven_game.h"
#include "support/ini_text.h"

using namespace std::chrono_literals;

namespace {

const std::string kAccessId = "5c0refee-0000-4000-8000-0000000b1ack";

int IniInt(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + text.find('=', at) + 1);
}

}  // namespace

TEST(GameOverBlackBox, AShortGameEndsOnTheGameOverScreenAndTheInitialsAreStoredLocallyAndOnline) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    LeaderboardServerProcess server({kAccessId, true, "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1"});
    ASSERT_TRUE(server.started());

    // Eleven rows leave one above the viruses, and packets fall thirty rows a second.
    const testsupport::GameFolderCopy folder;
    std::string settings = testsupport::ReadFile(folder.root() / "defaults.ini");
    settings = testsupport::WithIniValue(settings, "Grid", "rows", "11");
    settings = testsupport::WithIniValue(settings, "Gameplay", "fallSpeed", "30");
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "host", server.host());
    settings = testsupport::WithIniValue(settings, "OnlineLeaderboard", "accessId", kAccessId);
    testsupport::WriteFile(folder.root() / "defaults.ini", settings);
    testsupport::DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_EQ(layout.W, static_cast<float>(IniInt(settings, "width")));
    ASSERT_EQ(layout.H, static_cast<float>(IniInt(settings, "height")));

    // Space held until the splash gives way, then "Play".
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();

    // No keys: the packets pile up in the middle until none fits. The entry shows a frame
    // after the game-over screen has armed it.
    ASSERT_TRUE(game.Await("[OnlineAPI] Rank: 1\n", 60s)) << game.Diagnostics();
    EXPECT_NE(game.Output().find("[GAME OVER] Cannot spawn"), std::string::npos);
    ASSERT_TRUE(game.AwaitFrames(2));
    for (const char* key : {"Up", "Right", "Down", "Right", "Up", "Up"}) ASSERT_TRUE(game.PressKey(key)) << key;
    testsupport::Picture entry;
    ASSERT_TRUE(game.Screenshot("initials_entry.png", entry));
    ASSERT_TRUE(game.PressKey("Return")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[LocalFile] ? Successfully saved to local file!\n")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(2));
    testsupport::Picture over;
    ASSERT_TRUE(game.Screenshot("game_over.png", over));

    ASSERT_TRUE(game.Click(layout.cx(), layout.ReturnToMenuY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[GameOver] Returning to main menu, state set to: 0\n")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

    ASSERT_TRUE(game.RequestClose());
    int exitStatus = -1;
    ASSERT_TRUE(game.WaitForExit(60s, exitStatus)) << game.Diagnostics();
    EXPECT_EQ(exitStatus, 0);

    // The one row of the game took the initials; the board's ten scores went to the server.
    const std::string output = game.Output();
    const size_t saving = output.find("\n=== SAVING HIGH SCORE ===\nInitials: BZC\nScore: ");
    ASSERT_NE(saving, std::string::npos) << game.Diagnostics();
    const int score = std::atoi(output.c_str() + output.find("Score: ", saving) + 7);
    const std::string table = testsupport::ReadFile(folder.bin() / "highscores.dat");
    EXPECT_EQ(table.rfind("BZC|" + std::to_string(score) + "|", 0), 0u) << table;
    EXPECT_EQ(table.find('\n'), table.size() - 1) << "one row: " << table;
    EXPECT_EQ(server.StoredScores(), std::to_string(score) + ",-1,-1,-1,-1,-1,-1,-1,-1,-1");

    // The initials entry: the yellow title, the first letter in green, a dark backdrop.
    ASSERT_EQ(entry.width, static_cast<int>(layout.W));
    const int titleTop = static_cast<int>(layout.GameOverTitleTop());
    EXPECT_GT(entry.Count(0, titleTop, entry.width, titleTop + 80, testsupport::IsYellow), 2000);
    const int lettersTop = static_cast<int>(layout.InitialsTop());
    const int firstLetter = static_cast<int>(layout.FirstInitialLeft());
    EXPECT_GT(entry.Count(firstLetter, lettersTop, firstLetter + 30, lettersTop + 40, testsupport::IsGreen), 50);
    EXPECT_EQ(entry.Count(10, 10, 70, 70, testsupport::IsDark), 3600);

    // The game-over screen: "SYSTEM COMPROMISED" in red over the dimmed board, and the button.
    ASSERT_EQ(over.width, static_cast<int>(layout.W));
    EXPECT_GT(over.Count(0, titleTop, over.width, titleTop + 80, testsupport::IsRed), 3000);
    const int buttonTop = static_cast<int>(layout.ReturnToMenuTop());
    const int middle = static_cast<int>(layout.cx());
    EXPECT_GT(over.Count(middle - 120, buttonTop, middle + 120, buttonTop + 50, testsupport::IsWhite), 300);
    EXPECT_EQ(over.Count(10, 10, 70, 70, testsupport::IsDark), 3600);
}
