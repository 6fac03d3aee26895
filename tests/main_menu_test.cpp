// The main menu: its buttons, their sounds and console lines, the menu music and the digit
// rain behind it.
#include <gtest/gtest.h>

#include <chrono>

#include "audio/music_player.h"
#include "components/APP.h"
#include "support/screen_world.h"
#include "ui/rain_background.h"

namespace {

using screentest::ScreenWorld;

struct MainMenuTest : ::testing::Test {
    // The buttons that leave the mode tags behind let the game run; it must not end on its own.
    ScreenWorld world{1280, 720, SlowSmallGameIni()};
    void SetUp() override {
        world.SkipSplash();
        world.Pass();  // the hand-off frame draws the menu
        world.console.Clear();
    }
};

TEST_F(MainMenuTest, PlayStartsANewGameWithinTheFrameAndTheOtherButtonsStillDraw) {
    ASSERT_TRUE(world.Click("Play"));
    EXPECT_EQ(world.ui().state, UI::UIState::IN_GAME_HUD);
    EXPECT_EQ(world.CountLinesWith("[Play] Starting new game..."), 1);
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
    EXPECT_FALSE(world.registry.all_of<GAME::MainMenu>(world.manager));
    EXPECT_TRUE(world.IsDrawn("Exit")) << "the rest of the menu is drawn in the frame of the click";
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("Rendering screen: IN_GAME_HUD"), 1);
}

TEST_F(MainMenuTest, OptionsHighScoresAndCreditsLeaveTheMenuTagsBehindWithTheirLines) {
    struct Case {
        const char* button;
        UI::UIState state;
        const char* stateLine;
    };
    for (const Case& c : {Case{"Options", UI::UIState::OPTIONS, "[MainMenu] State set to OPTIONS: 5"},
                          Case{"High Scores", UI::UIState::LEADERBOARD, "[MainMenu] State set to LEADERBOARD: 4"},
                          Case{"Credits", UI::UIState::CREDITS, "[MainMenu] State set to CREDITS: 7"}}) {
        world.ui().state = UI::UIState::MAIN_MENU;
        world.registry.emplace_or_replace<GAME::MainMenu>(world.manager);
        world.registry.emplace_or_replace<GAME::GameOver>(world.manager);
        world.Pass();
        world.console.Clear();
        ASSERT_TRUE(world.Click(c.button)) << c.button;
        const std::vector<std::string> lines = world.console.LinesStartingWith("[MainMenu]");
        const std::vector<std::string> expected = {std::string("[MainMenu] ") + c.button + " button clicked",
                                                   "[MainMenu] Removed MainMenu component",
                                                   "[MainMenu] Removed GameOver component", c.stateLine};
        EXPECT_EQ(lines, expected) << c.button;
        EXPECT_EQ(world.ui().state, c.state);
        EXPECT_FALSE(world.registry.all_of<GAME::MainMenu>(world.manager));
        EXPECT_FALSE(world.registry.all_of<GAME::GameOver>(world.manager));
    }
    // An absent tag writes nothing. Back in the menu with its tag, as the credits screen leaves
    // it: in the menu state without a mode tag the tick plays a game behind the menu, and that
    // game can end and leave a game-over tag.
    world.registry.emplace<GAME::MainMenu>(world.manager);
    world.ui().state = UI::UIState::MAIN_MENU;
    world.Pass();
    world.console.Clear();
    ASSERT_TRUE(world.Click("Credits"));
    EXPECT_EQ(world.CountLinesWith("Removed MainMenu component"), 1);
    EXPECT_EQ(world.CountLinesWith("Removed GameOver component"), 0);
}

TEST_F(MainMenuTest, TheHoverSoundPlaysOnceEachTimeThePointerEntersAButton) {
    auto hoverSounds = [&] { return world.CountLinesWith("MENU_HOVER.wav"); };
    ASSERT_TRUE(world.Hover("Play"));
    world.Passes(4);
    EXPECT_EQ(hoverSounds(), 1);
    ASSERT_TRUE(world.Hover("Options"));
    world.Passes(3);
    EXPECT_EQ(hoverSounds(), 2);
    world.QueueMouse(5.0f, 5.0f);
    world.Passes(3);
    ASSERT_TRUE(world.Hover("Play"));
    world.Passes(3);
    EXPECT_EQ(hoverSounds(), 3);
}

// The menu asks for its track on every frame none plays. This world has no track: the set-up's
// frame reported it missing, and that is not repeated on every frame after it, only once the
// music has changed (stopped, as leaving a game stops it).
TEST_F(MainMenuTest, TheMenuTrackIsAskedForWhenNonePlaysAndAMissingOneIsReportedOnce) {
    world.Passes(3);
    EXPECT_EQ(world.CountLinesWith("MENU.wav"), 0);

    MusicPlayer().Stop();
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("[Music] File not found: "), 1);
    EXPECT_EQ(world.CountLinesWith("MENU.wav"), 1);
    world.Passes(3);
    EXPECT_EQ(world.CountLinesWith("MENU.wav"), 1);
}

TEST_F(MainMenuTest, ExitSoundsTheExplosionWaitsASecondThenClosesTheWindow) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(world.Click("Exit"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_TRUE(world.registry.all_of<APP::WindowClosed>(world.windowEntity));
    EXPECT_EQ(world.CountLinesWith("EXPLOSION.wav"), 1);
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 0);
}

TEST_F(MainMenuTest, ButtonsAreTwoHundredByFiftyAtTheStartSizeSeventyApartFromTheMiddle) {
    const UITEST::RecordedItem* play = UITEST::FindItem("Play");
    const UITEST::RecordedItem* options = UITEST::FindItem("Options");
    ASSERT_NE(play, nullptr);
    ASSERT_NE(options, nullptr);
    EXPECT_FLOAT_EQ(play->maxX - play->minX, 200.0f);
    EXPECT_FLOAT_EQ(play->maxY - play->minY, 50.0f);
    EXPECT_FLOAT_EQ(play->minX, 640.0f - 100.0f);
    EXPECT_FLOAT_EQ(play->minY, 360.0f);
    EXPECT_FLOAT_EQ(options->minY - play->minY, 70.0f);
}

TEST(RainBackground, OneLineOfBinaryDigitsPerEighteenPixelsPlusFive) {
    for (const auto& [height, lines] : {std::pair{720.0f, 45u}, std::pair{1080.0f, 65u}, std::pair{17.0f, 5u}}) {
        UI::RainBackground rain;
        rain.Init(height);
        EXPECT_TRUE(rain.ready);
        ASSERT_EQ(rain.lines.size(), lines) << height;
        for (const std::string& line : rain.lines) {
            EXPECT_GE(line.size(), 40u);
            EXPECT_LE(line.size(), 80u);
            EXPECT_EQ(line.find_first_not_of("01"), std::string::npos);
        }
    }
}

}  // namespace
