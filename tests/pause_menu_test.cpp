// The pause menu over a running game: CONTINUE and MAIN MENU with their tags, music calls,
// sounds and console lines, and the layout at two window sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/music_player.h"
#include "support/drawn_text.h"
#include "support/screen_world.h"

namespace {

using screentest::ScreenWorld;

int mainMenuTagsMade = 0;
void CountMainMenuTag(entt::registry&, entt::entity) { ++mainMenuTagsMade; }

// A game started from the menus and paused with Escape, as a player does.
void PauseAGame(ScreenWorld& world) {
    world.SkipSplash();
    world.Pass();
    world.registry.ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
    world.Passes(3);
    world.QueueKey(UTIL::InputCode::ESCAPE, true);
    world.Passes(2);  // the tick sees the key one pass after the pump
    world.QueueKey(UTIL::InputCode::ESCAPE, false);
    world.Pass();
    ASSERT_EQ(world.ui().state, UI::UIState::PAUSE_MENU);
    ASSERT_TRUE(world.registry.all_of<GAME::Pause>(world.manager));
    ASSERT_TRUE(world.IsDrawn("CONTINUE"));
    world.console.Clear();
}

// The console lines from the first one that starts with `first`, keeping only those that
// start with one of the prefixes.
std::vector<std::string> LinesFrom(const ScreenWorld& world, const std::string& first,
                                   const std::vector<std::string>& prefixes) {
    std::vector<std::string> found;
    for (const std::string& line : world.console.Lines()) {
        if (found.empty() && line.rfind(first, 0) != 0) continue;
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                found.push_back(line.substr(0, line.find(" -> ")));
                break;
            }
        }
    }
    return found;
}

TEST(PauseMenu, ContinueResumesTheMusicAndTheGameAsThePauseKeyDoes) {
    ScreenWorld world(1280, 720, SlowSmallGameIni());
    PauseAGame(world);
    ASSERT_TRUE(world.Click("CONTINUE"));
    EXPECT_EQ(world.ui().state, UI::UIState::IN_GAME_HUD);
    EXPECT_FALSE(world.registry.all_of<GAME::Pause>(world.manager));
    EXPECT_FALSE(world.registry.all_of<GAME::MainMenu>(world.manager));
    // Nothing is open in this world's folder, so the music call shows as its error line.
    const std::vector<std::string> expected = {"[Pause] Continue button pressed - resuming game",
                                               "[SFX] File not found: ", "[MCI ERROR] Command: resume KJX_MUSIC_ALIAS"};
    std::vector<std::string> lines = LinesFrom(world, "[Pause]", {"[Pause]", "[SFX] File not found: ", "[MCI ERROR]"});
    ASSERT_EQ(lines.size(), 3u) << world.console.Text();
    EXPECT_NE(lines[1].find("SELECT.wav"), std::string::npos) << lines[1];
    lines[1] = expected[1];
    EXPECT_EQ(lines, expected) << world.console.Text();

    // The game goes on: the tick, not paused any more, asks for the game's track again. It is
    // missing here and was reported when the game began, so only once the music has changed
    // does asking for it show.
    world.console.Clear();
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("Rendering screen: IN_GAME_HUD"), 1);
    EXPECT_EQ(world.CountLinesWith("PULSE.wav"), 0) << world.console.Text();
    MusicPlayer().Stop();
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("PULSE.wav"), 1) << world.console.Text();
}

TEST(PauseMenu, MainMenuStopsTheMusicAndPutsTheManagerInTheMenuOnce) {
    ScreenWorld world(1280, 720, SlowSmallGameIni());
    PauseAGame(world);
    world.registry.on_construct<GAME::MainMenu>().connect<&CountMainMenuTag>();
    ASSERT_TRUE(world.Click("MAIN MENU"));
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
    EXPECT_FALSE(world.registry.all_of<GAME::Pause>(world.manager));
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    const std::vector<std::string> lines =
        LinesFrom(world, "[Pause]", {"[Pause]", "[SFX] File not found: ", "[MCI ERROR]"});
    ASSERT_EQ(lines.size(), 4u) << world.console.Text();
    EXPECT_EQ(lines[0], "[Pause] Main Menu button pressed - returning to main menu");
    EXPECT_EQ(lines[1], "[MCI ERROR] Command: stop KJX_MUSIC_ALIAS");
    EXPECT_EQ(lines[2], "[MCI ERROR] Command: close KJX_MUSIC_ALIAS");
    EXPECT_NE(lines[3].find("SELECT.wav"), std::string::npos) << lines[3];

    // The menu takes over on the next frame with its own track, missing here and so reported
    // once, not on every frame; the tag stays the one made.
    world.console.Clear();
    world.Passes(3);
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 3);
    EXPECT_EQ(world.CountLinesWith("MENU.wav"), 1);
    EXPECT_EQ(mainMenuTagsMade, 1);
    EXPECT_EQ(world.CountLinesWith("[Pause]"), 0);
}

TEST(PauseMenu, ButtonsTitleAndHintAtTheStartSizeAndAtHalfTheSize) {
    struct Case {
        unsigned width, height;
        float scale, left, continueTop, mainMenuTop, buttonWidth, buttonHeight;
    };
    // At 640x360 in a window opened at 1280x720 the scale is 0.5. One world for both: the
    // screens' state is kept for the whole run.
    ScreenWorld world(1280, 720, SlowSmallGameIni());
    PauseAGame(world);
    for (const Case& c : {Case{1280, 720, 1.0f, 515.0f, 340.0f, 420.0f, 250.0f, 60.0f},
                          Case{640, 360, 0.5f, 257.5f, 170.0f, 210.0f, 125.0f, 30.0f}}) {
        world.window.SimulateClientSize(c.width, c.height);
        world.Pass();
        world.Pass();  // the first may grow the font atlas, see ReadWindowDrawing
        for (const auto& [label, top] : {std::pair{"CONTINUE", c.continueTop}, std::pair{"MAIN MENU", c.mainMenuTop}}) {
            const UITEST::RecordedItem* button = UITEST::FindItem(label);
            ASSERT_NE(button, nullptr) << label;
            EXPECT_FLOAT_EQ(button->minX, c.left) << label << " at " << c.width;
            EXPECT_FLOAT_EQ(button->minY, top) << label << " at " << c.width;
            EXPECT_FLOAT_EQ(button->maxX - button->minX, c.buttonWidth) << label << " at " << c.width;
            EXPECT_FLOAT_EQ(button->maxY - button->minY, c.buttonHeight) << label << " at " << c.width;
        }
        // The title at twice the title font's size in yellow, the hint small and grey.
        const screentest::WindowDrawing drawing = screentest::ReadWindowDrawing("Pause Menu");
        const screentest::DrawnText* title = drawing.Find("PAUSED", IM_COL32(255, 255, 0, 255));
        ASSERT_NE(title, nullptr) << drawing.AllTexts();
        EXPECT_NEAR(title->size, 144.0f * c.scale, 0.01f);
        const screentest::DrawnText* hint = drawing.Find("Press ESC to resume");
        ASSERT_NE(hint, nullptr) << drawing.AllTexts();
        EXPECT_NEAR(hint->size, 32.0f * 0.8f * c.scale, 0.5f);  // the library rounds font sizes
        EXPECT_GT(hint->min.y, c.height * 0.85f);
    }
}

}  // namespace
