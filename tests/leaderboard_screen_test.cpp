// The high-score screen: the console block and the table of every frame (the local file read
// afresh each time), its character rain, and the way back to the menu.
#include <gtest/gtest.h>

#include "support/screen_world.h"
#include "ui/leaderboard_screen.h"

namespace {

using screentest::ScreenWorld;

// Three local rows in the file's format, with fields split by "|"; they hold the same values as
// the HighScoreEntry list in the rows test.
const char* kThreeLocalRows =
    "ACE|900|4|30|2026-12-01\n"
    "BOB|500|2|12|2026-12-02\n"
    "CAT|100|1|3|2026-12-03\n";

// OpenScreen goes past the splash, clicks High Scores and runs the screen's first frame. It then
// clears the console, so line counts start at the next frame.
struct LeaderboardScreenTest : ::testing::Test {
    ScreenWorld world;
    void OpenScreen() {
        world.SkipSplash();
        world.Pass();
        ASSERT_TRUE(world.Click("High Scores"));
        world.Pass();  // the screen's first frame
        world.console.Clear();
    }
    // Adds an online board with scores 1000 down to 100 to the registry context; RebuildEntries
    // makes its rows match those scores.
    void AddOnlineBoard() {
        auto& board = world.registry.ctx().emplace<UI::Leaderboard>();
        for (int i = 0; i < 10; ++i) board.scores[i] = 1000 - 100 * i;
        board.RebuildEntries();
    }
};

TEST_F(LeaderboardScreenTest, EveryFrameReadsTheLocalFileAndPrintsTheOnlineScoresBesideIt) {
    ScreenWorld::WriteFile("highscores.dat", kThreeLocalRows);
    AddOnlineBoard();
    OpenScreen();
    // One more frame gives exactly one refresh block, so this output comes once per frame.
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("=== LEADERBOARD SCREEN REFRESH ==="), 1);
    EXPECT_EQ(world.CountLinesWith("[LOCAL] Loaded 3 local scores from file"), 1);
    EXPECT_EQ(world.CountLinesWith("[ONLINE] API Leaderboard Found!"), 1);
    EXPECT_EQ(world.CountLinesWith("  [API] Score #9: 100"), 1);
    // With the online board present, each of the ten ranks prints a display line that uses the API
    // score.
    EXPECT_EQ(world.CountLinesWith("[DISPLAY] Rank #"), 10);
    EXPECT_EQ(world.CountLinesWith("[DISPLAY] Rank #10 showing API score: 100"), 1);
    EXPECT_EQ(world.CountLinesWith("[ERROR]"), 0);

    // The file is rewritten between frames, and the next frame reports four rows, so the file is
    // read again each frame rather than kept.
    ScreenWorld::WriteFile("highscores.dat", std::string(kThreeLocalRows) + "DAN|50|1|1|2026-12-04\n");
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("[LOCAL] Loaded 4 local scores from file"), 1);
    EXPECT_EQ(world.CountLinesWith("=== LEADERBOARD SCREEN REFRESH ==="), 2);
}

TEST_F(LeaderboardScreenTest, WithoutTheOnlineBoardTheLocalScoresShowAndTheErrorRepeats) {
    ScreenWorld::WriteFile("highscores.dat", kThreeLocalRows);
    OpenScreen();
    // Two frames print the missing-board error twice: it is reported on every frame.
    world.Passes(2);
    EXPECT_EQ(world.CountLinesWith("[ERROR] NO ONLINE LEADERBOARD FOUND IN REGISTRY!"), 2);
    // Only ranks that have a local row print a display line: three per frame over two frames makes
    // 6.
    EXPECT_EQ(world.CountLinesWith("[DISPLAY] Rank #"), 6);
    EXPECT_EQ(world.CountLinesWith("[DISPLAY] Rank #3 showing LOCAL score: 100"), 2);
}

TEST(LeaderboardRows, LocalNamesLevelsAndVirusesBesideOnlineOrLocalScores) {
    const std::vector<HighScoreEntry> local = {
        {"ACE", 900, 4, 30, "2026-12-01"}, {"BOB", 500, 2, 12, "2026-12-02"}, {"CAT", 100, 1, 3, "2026-12-03"}};
    UI::Leaderboard online;
    for (int i = 0; i < 10; ++i) online.scores[i] = 1000 - 100 * i;
    struct Case {
        int row;
        bool withOnline;
        std::array<const char*, 5> texts;
    };
    // With the online board, the score column takes the online score for that rank, while the
    // name, level and viruses come from the local row with the same index. Ranks with no local row
    // show "---" and zeros. Without the board, the local score shows with " (local)", and empty
    // ranks show 0.
    const Case cases[] = {
        {0, true, {"#1", "ACE", "1000", "4", "30"}},         {2, true, {"#3", "CAT", "800", "1", "3"}},
        {3, true, {"#4", "---", "700", "0", "0"}},           {9, true, {"#10", "---", "100", "0", "0"}},
        {1, false, {"#2", "BOB", "500 (local)", "2", "12"}}, {5, false, {"#6", "---", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        // A null online pointer selects the local scores.
        const auto cells = UI::LeaderboardRowCells(c.row, local, c.withOnline ? &online : nullptr);
        for (int column = 0; column < 5; ++column) {
            EXPECT_EQ(cells[column].text, c.texts[column]) << "row " << c.row << " column " << column;
        }
    }
    // A rank with no local row draws its name, level and viruses in grey.
    const ImVec4 grey(0.4f, 0.4f, 0.4f, 1.0f);
    const auto empty = UI::LeaderboardRowCells(4, local, &online);
    for (int column : {1, 3, 4}) {
        EXPECT_EQ(empty[column].colour.x, grey.x);
        EXPECT_EQ(empty[column].colour.y, grey.y);
    }
    // The first rank's cell is gold, which the test checks through its green part, 0.84.
    EXPECT_EQ(UI::LeaderboardRowCells(0, local, &online)[0].colour.y, 0.84f) << "gold for the first rank";
}

TEST_F(LeaderboardScreenTest, BackReturnsToTheMenuWithTheMenuTagAndItsLine) {
    OpenScreen();
    // The GameOver tag is added so the test can check that Back removes it while putting back the
    // MainMenu tag.
    world.registry.emplace_or_replace<GAME::GameOver>(world.manager);
    ASSERT_TRUE(world.Click("Back"));
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    EXPECT_FALSE(world.registry.all_of<GAME::GameOver>(world.manager));
    EXPECT_EQ(world.CountLinesWith("[Leaderboard] Returning to main menu"), 1);
    // Back also plays the select sound, which shows in the console as its file name.
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
}

TEST(LeaderboardScreenLayout, TheTableScalesWithTheWidthAlone) {
    // At 960 by 1080 the Back button is 100 by 25. Its left edge is half the width minus half the
    // button (480 - 50 = 430), and its top is at 85% of the height (918), whatever the height.
    ScreenWorld world(960, 1080);
    world.SkipSplash();
    world.Pass();
    ASSERT_TRUE(world.Click("High Scores"));
    world.Pass();
    const UITEST::RecordedItem* back = UITEST::FindItem("Back");
    ASSERT_NE(back, nullptr);
    EXPECT_FLOAT_EQ(back->maxX - back->minX, 100.0f);
    EXPECT_FLOAT_EQ(back->maxY - back->minY, 25.0f);
    EXPECT_FLOAT_EQ(back->minX, 480.0f - 50.0f);
    EXPECT_FLOAT_EQ(back->minY, 1080.0f * 0.85f);
}

TEST(CharacterRain, ColumnsFollowTheFirstWidthAndRestartOncePastTheirLengthBelowTheWindow) {
    // The world provides the ImGui context; the rain draws into the window begun below.
    screentest::ScreenWorld world(1919, 1080);  // a context for the draw list
    ImGui::NewFrame();
    ImGui::Begin("rain");
    InitLeaderboardRain(1919.0f);
    // At a width of 1919 there are 159 columns, and column 3 sits at x 36, so the columns are 12
    // pixels apart.
    EXPECT_EQ(leaderboardRainColumns.size(), 159u);
    for (const UI::CharacterRainColumn& column : leaderboardRainColumns) {
        // Each column starts between -500 and 0 with a speed in [30, 100), and holds as many
        // characters as its length truncated.
        EXPECT_GE(column.y, -500.0f);
        EXPECT_LE(column.y, 0.0f);
        EXPECT_GE(column.speed, 30.0f);
        EXPECT_LT(column.speed, 100.0f);
        EXPECT_EQ(column.chars.size(), static_cast<std::size_t>(column.length));
    }
    EXPECT_FLOAT_EQ(leaderboardRainColumns[3].x, 36.0f);

    // One column of length 10.5 standing just above its restart point.
    leaderboardRainColumns.resize(1);
    UI::CharacterRainColumn& column = leaderboardRainColumns[0];
    // A length of 10.5 with ten characters matches the rule that the character count is the length
    // truncated.
    column.length = 10.5f;
    column.chars.assign(10, 'a');
    column.charFade.assign(10, 0.0f);
    column.speed = 100.0f;
    // y is 929, one pixel above the restart point 210 + 720 = 930.
    column.y = 210.0f + 720.0f - 1.0f;
    // A step of 0 seconds leaves y unchanged, so the column does not restart.
    RenderLeaderboardRain(720.0f, 0.0f);
    EXPECT_FLOAT_EQ(column.y, 929.0f) << "not past 210 + h yet";
    // 0.02 s at 100 pixels per second moves the column 2 pixels to 931, past 930, so it restarts
    // at -50.
    RenderLeaderboardRain(720.0f, 0.02f);
    EXPECT_FLOAT_EQ(column.y, -50.0f) << "restarted at the top";
    // On restart the characters are rebuilt to the truncated length.
    EXPECT_EQ(column.chars.size(), static_cast<std::size_t>(column.length));
    // Closes the window and frame opened at the start of the test.
    ImGui::End();
    ImGui::Render();
}

}  // namespace
