// The real game binary driven through its screens on a display of its own, keys and buttons
// held across frames as a person holds them: Space skips the splash, "Play" starts a game,
// Escape pauses it, "CONTINUE" and "MAIN MENU" leave the pause menu, "Exit" ends the program.
// Buttons are found from the screens' layout at the window's size; each screen's picture is
// kept in the build folder and pinned by a few pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/driven_game.h"

using testsupport::DrivenGame;
using testsupport::kBoardFrame;
using testsupport::kFrameTolerance;
using testsupport::Picture;
using testsupport::Rgb;
using testsupport::ScreenLayout;
using testsupport::Show;

namespace {

TEST(ScreensBlackBox, SplashMenuGamePauseAndExitInTheRealWindow) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    testsupport::GameFolderCopy folder;
    DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();

    // The splash: the studio's name in full green once its fade-in is over. The sequence runs
    // in real time, so its pictures are taken until that phase shows.
    Picture splash;
    const ScreenLayout layout = game.Layout();
    ASSERT_TRUE(game.ScreenshotUntil(
        "splash.png", splash,
        [&](const Picture& picture) {
            return picture.Count({0, 255, 0}, 4, layout.StudioTitleTop(), layout.StudioTitleBottom()) > 3000;
        }))
        << "no picture of the studio's screen" << game.Diagnostics();
    ASSERT_EQ(splash.width, static_cast<int>(layout.W));
    ASSERT_EQ(splash.height, static_cast<int>(layout.H));
    EXPECT_EQ(splash.Count({0, 255, 0}, 4, 0.0f, layout.StudioTitleTop()), 0) << "nothing bright above the title";
    EXPECT_TRUE(Picture::Near(splash.At(layout.W * 0.05f, layout.cy()), {0, 0, 0}, 2))
        << Show(splash.At(layout.W * 0.05f, layout.cy()));

    // Space skips the rest; the menu follows on the next frame.
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();

    // The pointer on "Play" fills it red; the other buttons stay clear.
    ASSERT_TRUE(game.Hover(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
    Picture menu;
    ASSERT_TRUE(game.Screenshot("main_menu.png", menu));
    EXPECT_TRUE(Picture::Near(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(0)), {255, 0, 0}, 2))
        << Show(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(0)));
    EXPECT_LT(menu.At(layout.MenuButtonInsideX(), layout.MenuButtonY(1)).r, 100);
    EXPECT_GT(menu.Count({255, 0, 0}, 4, layout.H * 0.25f, layout.H * 0.4f), 1000) << "the red title";

    // "Play" starts a game; the board shows in its frame under the heads-up display.
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Play] Starting new game...")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: IN_GAME_HUD")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(10));
    Picture hud;
    ASSERT_TRUE(game.Screenshot("hud.png", hud));
    const int framePixels = hud.Count(kBoardFrame, kFrameTolerance);
    EXPECT_GT(framePixels, 5000) << "the board's frame";

    // Escape pauses: the veil darkens the board, "PAUSED" stands in yellow, and the pointer
    // on "CONTINUE" fills it green.
    ASSERT_TRUE(game.PressKeyUntil("Escape", "Rendering screen: PAUSE_MENU")) << game.Diagnostics();
    ASSERT_TRUE(game.Hover(layout.cx(), layout.PauseButtonY(0))) << game.Diagnostics();
    Picture pause;
    ASSERT_TRUE(game.Screenshot("pause_menu.png", pause));
    EXPECT_EQ(pause.Count(kBoardFrame, kFrameTolerance), 0) << "the board is veiled";
    int darkened = 0;
    for (int y = 0; y < hud.height; ++y) {
        for (int x = 0; x < hud.width; ++x) {
            if (!Picture::Near(hud.At(x, y), kBoardFrame, kFrameTolerance)) continue;
            const Rgb veiled = pause.At(x, y);
            darkened += veiled.r < kBoardFrame.r / 3 && veiled.g < kBoardFrame.g / 3 && veiled.b < kBoardFrame.b / 3;
        }
    }
    EXPECT_GT(darkened, framePixels * 9 / 10) << "the frame shows through the veil, darker";
    EXPECT_GT(pause.Count({255, 255, 0}, 4, layout.PausedTitleTop(), layout.PausedTitleBottom()), 3000);
    EXPECT_TRUE(Picture::Near(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonY(0)), {0, 255, 0}, 2))
        << Show(pause.At(layout.PauseButtonInsideX(), layout.PauseButtonY(0)));

    // "CONTINUE" goes back to the game, "MAIN MENU" (after another pause) to the menu.
    ASSERT_TRUE(game.Click(layout.cx(), layout.PauseButtonY(0))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Pause] Continue button pressed - resuming game")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: IN_GAME_HUD")) << game.Diagnostics();
    ASSERT_TRUE(game.PressKeyUntil("Escape", "Rendering screen: PAUSE_MENU")) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.cx(), layout.PauseButtonY(1))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Pause] Main Menu button pressed - returning to main menu")) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();

    // "Exit" ends the program; the renderer shuts down after the loop.
    ASSERT_TRUE(game.ExitFromTheMenu(layout));
    EXPECT_EQ(game.Errors(), "") << "nothing but the game's own lines, and those go to standard output";
}

}  // namespace
