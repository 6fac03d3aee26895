// The menus' animations in the real game when a screen comes back after a long time away:
// 40 s of the UI clock in the main menu before the credits and the options open for the first
// time, and 40 s in the options before the menu comes back, each in a run of its own so the
// two stays pass side by side. The credits list starts below the window, and each digit rain
// shows as it was left (or as it was made), spread over the window, not gathered at its left
// edge.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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

// The game from its window, past the splash into the main menu, on a display of its own.
class ScreensAfterAnAbsenceInTheGame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", display_.name().c_str(), 1);
        game_ = std::make_unique<DrivenGame>(folder_);
        ASSERT_TRUE(game_->FindWindow()) << game_->Diagnostics();
        layout_ = game_->Layout();
        ASSERT_GT(layout_.W, 0.0f) << game_->Diagnostics();
        ASSERT_TRUE(game_->SkipSplash()) << game_->Diagnostics();
    }

    // Opens the options from the menu and waits for their first frames to be presented.
    void OpenTheOptions() {
        ASSERT_TRUE(game_->Click(layout_.cx(), layout_.MenuButtonY(1))) << game_->Diagnostics();
        ASSERT_TRUE(game_->Await("[MainMenu] State set to OPTIONS: 5")) << game_->Diagnostics();
        ASSERT_TRUE(game_->AwaitFrames(3, "OPTIONS")) << game_->Diagnostics();
    }
    void ExpectPictureOfTheWindow(const Picture& picture) const {
        EXPECT_EQ(picture.width, static_cast<int>(layout_.W));
        EXPECT_EQ(picture.height, static_cast<int>(layout_.H));
    }

    testsupport::PrivateDisplay display_;
    testsupport::GameFolderCopy folder_;
    std::unique_ptr<DrivenGame> game_;
    ScreenLayout layout_{0.0f, 0.0f};
};

TEST_F(ScreensAfterAnAbsenceInTheGame, CreditsAndOptionsOpenedAfterFortySecondsInTheMenuStartAsNew) {
    DrivenGame& game = *game_;
    ASSERT_TRUE(game.AwaitFrames(kFortySeconds, "MAIN_MENU")) << game.Diagnostics();

    ASSERT_TRUE(game.Click(layout_.cx(), layout_.MenuButtonY(3))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[MainMenu] State set to CREDITS")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(3, "CREDITS")) << game.Diagnostics();
    Picture credits;
    ASSERT_TRUE(game.Screenshot("credits_after_the_menu.png", credits)) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout_.CreditsBackInsideX(), layout_.CreditsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: CREDITS -> Current: MAIN_MENU\n")) << game.Diagnostics();

    OpenTheOptions();
    Picture options;
    ASSERT_TRUE(game.Screenshot("options_after_the_menu.png", options)) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout_.OptionsBackX(), layout_.OptionsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: OPTIONS -> Current: MAIN_MENU\n")) << game.Diagnostics();
    ASSERT_TRUE(game.ExitFromTheMenu(layout_));

    ExpectPictureOfTheWindow(credits);
    ExpectPictureOfTheWindow(options);
    // Every colour of the list has red or blue in it; the list starts at the bottom edge, so
    // none of it is above the lowest quarter yet. The window's grey border is left out.
    const int upperThreeQuarters = static_cast<int>(layout_.H * 0.75f);
    EXPECT_EQ(
        credits.Count(1, 1, credits.width - 1, upperThreeQuarters, [](int r, int, int b) { return r > 40 || b > 40; }),
        0);
    ExpectRainSpread(credits, "credits");
    ExpectRainSpread(options, "options");
}

TEST_F(ScreensAfterAnAbsenceInTheGame, TheMenuComesBackAfterFortySecondsInTheOptionsWithItsRainSpread) {
    DrivenGame& game = *game_;
    OpenTheOptions();
    ASSERT_TRUE(game.AwaitFrames(kFortySeconds, "OPTIONS")) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout_.OptionsBackX(), layout_.OptionsBackY())) << game.Diagnostics();
    ASSERT_TRUE(game.Await("Previous: OPTIONS -> Current: MAIN_MENU\n")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(3, "MAIN_MENU")) << game.Diagnostics();
    Picture menu;
    ASSERT_TRUE(game.Screenshot("menu_after_the_options.png", menu)) << game.Diagnostics();
    ASSERT_TRUE(game.ExitFromTheMenu(layout_));

    ExpectPictureOfTheWindow(menu);
    ExpectRainSpread(menu, "menu");
}

}  // namespace
