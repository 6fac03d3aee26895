// The menus' animations in the real game when a screen comes back after a long time away:
// 40 s of the UI clock in the main menu before the credits and the options open for the first
// time, then 40 s in the options before the menu comes back. The credits list starts below
// the window, and each digit rain shows as it was left (or as it was made), spread over the
// window, not gathered beyond its left edge.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/driven_game.h"

namespace {

using testsupport::DrivenGame;
using testsupport::Picture;
using testsupport::ScreenLayout;

constexpr int kFortySeconds = 40 * 60;  // frames of the UI clock, a sixtieth of a second each

// The digit rain over black: green alone, dim or bright, but never the full green of a text.
bool IsRain(int r, int g, int b) { return r <= 10 && b <= 10 && g >= 12 && g <= 200; }

// The rain's rows on the picture: line i stands at y = 18 i - 20, its digits 13 pixels high.
struct RainRows {
    int rows = 0;  // rows wholly inside the window
    int awayFromTheLeftEdge = 0;  // rows whose digits begin right of the edge
    int onTheRight = 0;  // rows showing digits in the window's right half
};

RainRows CountRainRows(const Picture& picture) {
    RainRows count;
    for (int top = 16; top + 13 <= picture.height; top += 18) {
        ++count.rows;
        const Picture::Box digits = picture.Bounds(1, top, picture.width - 1, top + 13, IsRain);
        if (digits.left < 0) continue;
        if (digits.left >= 16) ++count.awayFromTheLeftEdge;
        if (digits.right > picture.width / 2) ++count.onTheRight;
    }
    return count;
}

// The lines of a rain are made all over the window and wrap round to the left edge one by
// one as they leave on the right. A rain moved on by the whole time its screen was away has
// nearly all of them wrapped at once: they enter again together from the left edge.
void ExpectRainSpread(const Picture& picture, const char* name) {
    const RainRows count = CountRainRows(picture);
    EXPECT_GE(count.awayFromTheLeftEdge * 3, count.rows)
        << name << ": " << count.awayFromTheLeftEdge << " of " << count.rows << " rows begin away from the left edge";
    EXPECT_GE(count.onTheRight * 4, count.rows)
        << name << ": " << count.onTheRight << " of " << count.rows << " rows reach the right half";
}

TEST(ScreensAfterAnAbsenceInTheGame, CreditsStartAtTheBottomAndTheRainsStaySpreadAfterLongStaysElsewhere) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    testsupport::GameFolderCopy folder;
    DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(kFortySeconds, "MAIN_MENU")) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(3))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to CREDITS")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(3, "CREDITS")) << game.Diagnostics();
    Picture credits;
    ASSERT_TRUE(game.Screenshot("credits_after_the_menu.png", credits)) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.CreditsBackInsideX(), layout.CreditsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: CREDITS -> Current: MAIN_MENU\n")) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(1))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to OPTIONS: 5")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(3, "OPTIONS")) << game.Diagnostics();
    Picture options;
    ASSERT_TRUE(game.Screenshot("options_after_the_menu.png", options)) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(kFortySeconds, "OPTIONS")) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout.OptionsBackX(), layout.OptionsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: OPTIONS -> Current: MAIN_MENU\n")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(3, "MAIN_MENU")) << game.Diagnostics();
    Picture menu;
    ASSERT_TRUE(game.Screenshot("menu_after_the_options.png", menu)) << game.Diagnostics();
    ASSERT_TRUE(game.ExitFromTheMenu(layout));

    for (const Picture* picture : {&credits, &options, &menu}) {
        ASSERT_EQ(picture->width, static_cast<int>(layout.W));
        ASSERT_EQ(picture->height, static_cast<int>(layout.H));
    }
    // Every colour of the list has red or blue in it; the list starts at the bottom edge, so
    // none of it is above the lowest quarter yet. The window's grey border is left out.
    const int upperThreeQuarters = static_cast<int>(layout.H * 0.75f);
    EXPECT_EQ(
        credits.Count(1, 1, credits.width - 1, upperThreeQuarters, [](int r, int, int b) { return r > 40 || b > 40; }),
        0);
    ExpectRainSpread(credits, "credits");
    ExpectRainSpread(options, "options");
    ExpectRainSpread(menu, "menu");
}

}  // namespace
