// The high-score and credits screens in the real game: each opened from its main-menu button
// with the mouse, pictured with its back button under the pointer, and left with that
// button; then "Exit" ends the program. The game's folder holds a local high-score file of
// one known row and its online board is unreachable, so the table shows that row beside the
// stand-in scores the board falls back to (1000 down to 100).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/driven_game.h"
#include "support/ini_text.h"

namespace {

using namespace std::chrono_literals;
using testsupport::DrivenGame;
using testsupport::Picture;
using testsupport::ScreenLayout;

const std::string kAccessId = "0dd5c0re-0000-4000-8000-00000000c4ed";
constexpr testsupport::Rgb kRed{255, 0, 0};  // a hovered back button's fill, the credits' title
constexpr testsupport::Rgb kScoreCyan{0, 255, 255};  // online scores
constexpr testsupport::Rgb kVirusGreen{0, 255, 127};  // viruses cleared; the studio's line of the credits

// The grey of an empty rank's cells (102 in full, darker on the thin dashes); the rain
// behind the table is never a neutral grey.
bool IsEmptyRankGrey(int r, int g, int b) { return r == g && g == b && r >= 40 && r <= 110; }

// A screen of the menu, its main-menu button and its state as the console names it.
struct MenuScreen {
    int button;
    const char* label;
    const char* state;
    int stateNumber;
};
constexpr MenuScreen kHighScores{2, "High Scores", "LEADERBOARD", 4};
constexpr MenuScreen kCredits{3, "Credits", "CREDITS", 7};

// The dispatch's block for a change of screen, through the first frame of the new one.
std::string StateChange(const std::string& from, const std::string& to) {
    return "\n===== UI STATE CHANGE =====\nPrevious: " + from + " -> Current: " + to +
           "\n===========================\n\nRendering screen: " + to + "\n";
}

// What a press of the screen's menu button writes, through the screen's first frame line.
std::string OpeningLines(const MenuScreen& screen) {
    return std::string("[MainMenu] ") + screen.label + " button clicked\n[MainMenu] Removed MainMenu component\n" +
           "[MainMenu] State set to " + screen.state + ": " + std::to_string(screen.stateNumber) + "\n" +
           StateChange("MAIN_MENU", screen.state);
}

// The high-score screen's console block of one frame with one local row and the stand-in
// online scores.
std::string HighScoresFrameBlock() {
    std::string block =
        "=== LEADERBOARD SCREEN REFRESH ===\n[HighScore] Loaded 1 high scores\n[LOCAL] Loaded 1 local scores from "
        "file\n"
        "\n[ONLINE] API Leaderboard Found!\n[ONLINE] Raw API Scores:\n";
    for (int i = 0; i < 10; ++i)
        block += "  [API] Score #" + std::to_string(i) + ": " + std::to_string(1000 - 100 * i) + "\n";
    block += "\n[DISPLAY] Rendering leaderboard entries:\n";
    for (int i = 0; i < 10; ++i)
        block +=
            "[DISPLAY] Rank #" + std::to_string(i + 1) + " showing API score: " + std::to_string(1000 - 100 * i) + "\n";
    return block;
}

// Pixels of a table cell (row, column) that pass the test.
int CellPixels(const Picture& picture, const ScreenLayout& layout, int row, int column,
               const std::function<bool(int, int, int)>& test) {
    const float right = column < 4 ? layout.HighScoresColumnX(column + 1) : layout.W;
    return picture.Count(static_cast<int>(layout.HighScoresColumnX(column)),
                         static_cast<int>(layout.HighScoresRowTop(row)), static_cast<int>(right),
                         static_cast<int>(layout.HighScoresRowBottom(row)), test);
}

void ExpectHighScoresPicture(const Picture& picture, const ScreenLayout& layout) {
    ASSERT_EQ(picture.width, static_cast<int>(layout.W));
    ASSERT_EQ(picture.height, static_cast<int>(layout.H));
    // The green title in its band; the rain behind it is never that bright.
    EXPECT_GT(picture.Count({0, 255, 0}, 30, layout.HighScoresTitleTop(), layout.HighScoresTitleBottom()), 1500);
    // The first rank: the local row's initials, level and viruses beside the best online score.
    EXPECT_GT(CellPixels(picture, layout, 0, 1, testsupport::IsYellow), 50) << "ACE";
    // Measured at 1280x720: "1000" gives about 100 pixels of that cyan, "900" about 80, an
    // empty cell none; the bar sits well clear of both ends.
    EXPECT_GT(CellPixels(picture, layout, 0, 2, Picture::CloseTo(kScoreCyan, 30)), 35) << "1000";
    EXPECT_GT(CellPixels(picture, layout, 0, 3, testsupport::IsYellow), 10) << "7";
    EXPECT_GT(CellPixels(picture, layout, 0, 4, Picture::CloseTo(kVirusGreen, 30)), 20) << "23";
    // The second rank has no local row: grey dashes and zeros, an online score between them.
    EXPECT_EQ(CellPixels(picture, layout, 1, 1, testsupport::IsYellow), 0);
    EXPECT_GT(CellPixels(picture, layout, 1, 1, IsEmptyRankGrey), 10) << "---";
    EXPECT_GT(CellPixels(picture, layout, 1, 2, Picture::CloseTo(kScoreCyan, 30)), 50) << "900";
    EXPECT_GT(CellPixels(picture, layout, 1, 3, IsEmptyRankGrey), 10) << "0";
    // "Back" under the pointer is filled red.
    const testsupport::Rgb back = picture.At(layout.HighScoresBackInsideX(), layout.HighScoresBackY());
    EXPECT_TRUE(Picture::Near(back, kRed, 2)) << testsupport::Show(back);
}

void ExpectCreditsPicture(const Picture& picture, const ScreenLayout& layout) {
    ASSERT_EQ(picture.width, static_cast<int>(layout.W));
    ASSERT_EQ(picture.height, static_cast<int>(layout.H));
    // The red title stands centred above the studio's line, which is centred too.
    const int aboveBack = static_cast<int>(layout.CreditsBackTop());
    const Picture::Box title = picture.Bounds(0, 0, picture.width, aboveBack, Picture::CloseTo(kRed, 30));
    EXPECT_GT(picture.Count(0, 0, picture.width, aboveBack, Picture::CloseTo(kRed, 30)), 5000);
    EXPECT_NEAR((title.left + title.right) * 0.5f, layout.cx(), 8.0f) << title.left << ".." << title.right;
    const Picture::Box studio = picture.Bounds(0, 0, picture.width, aboveBack, Picture::CloseTo(kVirusGreen, 30));
    EXPECT_GT(studio.top, title.bottom);
    EXPECT_NEAR((studio.left + studio.right) * 0.5f, layout.cx(), 8.0f) << studio.left << ".." << studio.right;
    const testsupport::Rgb back = picture.At(layout.CreditsBackInsideX(), layout.CreditsBackY());
    EXPECT_TRUE(Picture::Near(back, kRed, 2)) << testsupport::Show(back);
}

TEST(MenuScreensInTheGame, HighScoresAndCreditsOpenFromTheMenuAndReturnWithTheirButtons) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    testsupport::GameFolderCopy folder;
    const std::string settings = testsupport::ReadFile(folder.root() / "defaults.ini");
    testsupport::WriteFile(folder.root() / "defaults.ini",
                           testsupport::WithIniValue(settings, "OnlineLeaderboard", "accessId", kAccessId));
    testsupport::WriteFile(folder.bin() / "highscores.dat", "ACE|4200|7|23|2026-12-01\n");
    DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(kHighScores.button))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to LEADERBOARD")) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
    Picture scores;
    ASSERT_TRUE(game.Screenshot("high_scores.png", scores)) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.HighScoresBackInsideX(), layout.HighScoresBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Leaderboard] Returning to main menu\n")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU\n")) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(kCredits.button))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to CREDITS")) << game.Diagnostics();
    // The list starts below the window and rises by itself ten pixels a second of the UI clock
    // (a sixtieth of a second a frame), held Up 200 more: about 150 frames of Up bring its head,
    // the title and the studio's line under it, halfway up the window, well clear of BACK.
    ASSERT_TRUE(game.PressKeyUntil("Up", [&] { return game.AwaitFrames(150, "CREDITS"); })) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.CreditsBackInsideX(), layout.CreditsBackY())) << game.Diagnostics();
    Picture credits;
    ASSERT_TRUE(game.Screenshot("credits.png", credits)) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.CreditsBackInsideX(), layout.CreditsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: CREDITS -> Current: MAIN_MENU\n")) << game.Diagnostics();

    ASSERT_TRUE(game.ExitFromTheMenu(layout));

    // Each button's lines, the change of screen and the screen's first frame (the credits'
    // "Removed MainMenu component" shows that "Back" of the high scores put the tag back);
    // every frame of the high-score screen writes its block; its "Back" says so before the
    // change, BACK of the credits writes nothing.
    const std::string output = game.Output();
    for (const MenuScreen& screen : {kHighScores, kCredits})
        EXPECT_NE(output.find(OpeningLines(screen)), std::string::npos) << screen.label << game.Diagnostics();
    EXPECT_NE(
        output.find("Rendering screen: LEADERBOARD\n" + HighScoresFrameBlock() + "Rendering screen: LEADERBOARD\n"),
        std::string::npos)
        << game.Diagnostics();
    EXPECT_NE(output.find(HighScoresFrameBlock() + "[Leaderboard] Returning to main menu\n" +
                          StateChange("LEADERBOARD", "MAIN_MENU")),
              std::string::npos)
        << game.Diagnostics();
    EXPECT_NE(output.find("Rendering screen: CREDITS\n" + StateChange("CREDITS", "MAIN_MENU")), std::string::npos)
        << game.Diagnostics();
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << "the access identifier stays off the console";
    EXPECT_EQ(game.Errors(), "");

    ExpectHighScoresPicture(scores, layout);
    ExpectCreditsPicture(credits, layout);
}

}  // namespace
