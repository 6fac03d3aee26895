// The options screen in the real game: reached from the main menu's "Options" button with the
// mouse, pictured, and left again with BACK, on an X display of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "support/driven_game.h"

namespace {

using namespace std::chrono_literals;

TEST(OptionsScreenInTheGame, OpensFromTheMainMenuShowsLevelOneAndReturnsWithBack) {
    // Large enough for the game's window at its configured place.
    testsupport::PrivateDisplay display("1600x900x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    testsupport::GameFolderCopy folder;
    testsupport::DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();

    // Space stays down until the game has seen it, then the menu follows.
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(1))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to OPTIONS: 5")) << game.Diagnostics();
    // Two options frames have been presented once a third is drawn.
    ASSERT_TRUE(game.AwaitFrames(3, "OPTIONS")) << game.Diagnostics();
    testsupport::Picture picture;
    ASSERT_TRUE(game.Screenshot("options_screen.png", picture)) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.OptionsBackX(), layout.OptionsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("BACK Button Pressed - Returning to main menu")) << game.Diagnostics();
    const std::size_t back = game.Mark();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

    ASSERT_TRUE(game.RequestClose());
    int exitStatus = -1;
    ASSERT_TRUE(game.WaitForExit(60s, exitStatus)) << game.Diagnostics();
    EXPECT_EQ(exitStatus, 0) << game.Diagnostics();

    const std::string output = game.Output();
    EXPECT_EQ(output.find("Adding MainMenu tag back to GameManager\n"), back + 1) << game.Diagnostics();
    EXPECT_NE(output.find("Previous: OPTIONS -> Current: MAIN_MENU", back), std::string::npos) << game.Diagnostics();

    // The picture: at level 1 the bar has one lit segment in red, then nineteen grey ones.
    ASSERT_EQ(picture.width, static_cast<int>(layout.W));
    ASSERT_EQ(picture.height, static_cast<int>(layout.H));
    // Along the bar's middle row: the lit run first, then the grey segments up to the bar's end
    // (the arrows' and digits' edges outside it are left out).
    const int row = layout.LevelBarRow();
    auto isLit = [&](int x) {
        const testsupport::Rgb p = picture.At(x, row);
        return p.r > 200 && p.g < 80 && p.b < 80;
    };
    auto isGrey = [&](int x) {
        const testsupport::Rgb p = picture.At(x, row);
        return p.r == 80 && p.g == 80 && p.b == 80;
    };
    int firstLit = 0;
    while (firstLit < picture.width && !isLit(firstLit)) ++firstLit;
    ASSERT_LT(firstLit, picture.width) << "no lit segment in options_screen.png";
    int litPixels = 0, greySegments = 0;
    const int barEnd = std::min(picture.width, firstLit + static_cast<int>(layout.LevelBarWidth()));
    for (int x = firstLit; x < barEnd; ++x) {
        litPixels += isLit(x) ? 1 : 0;
        if (isGrey(x) && !isGrey(x - 1)) ++greySegments;
    }
    EXPECT_NEAR(litPixels, layout.LitSegmentWidth(), 2.0f);
    EXPECT_EQ(greySegments, 19);
}

}  // namespace
