// The credits: the list, its scroll by itself and under Up and Down, the wrap, and BACK.
#include <gtest/gtest.h>

#include <string>

#include "support/screen_world.h"
#include "ui/credited_roles.h"
#include "ui/credits_screen.h"

namespace {

using screentest::ScreenWorld;

// Each test begins on the credits screen one frame after its click; Offset reads the scroll state
// from the registry's context on every call, so a test's own writes to that state show through it.
struct CreditsScreenTest : ::testing::Test {
    ScreenWorld world;
    void SetUp() override {
        world.SkipSplash();
        world.Pass();
        ASSERT_TRUE(world.Click("Credits"));
        world.Pass();  // the screen's first frame: its clock starts
    }
    float Offset() { return world.registry.ctx().get<UI::CreditsScrollState>().scrollOffset; }
};

// Headings sit in rows 0, 1, 4, 7, 10, 13, 16 and 19, with two empty rows between each group; rows
// 4, 7 and 10 list one name for each entry of kTeamRoles.
TEST(CreditLines, HeadingsNamesAndToolsInTheirRows) {
    const auto lines = UI::BuildCreditLines();
    EXPECT_STREQ(lines[0].text, "VEXBANE");
    EXPECT_TRUE(lines[0].isTitle);
    EXPECT_STREQ(lines[1].text, "QUILLFEN STUDIO");
    for (int row : {4, 7, 10}) ASSERT_EQ(lines[row].names.size(), UI::kTeamRoles.size()) << row;
    EXPECT_STREQ(lines[7].text, "GRAPHICS ENGINEERS");
    EXPECT_STREQ(lines[13].text, "MUSIC & SOUND");
    ASSERT_EQ(lines[13].names.size(), 2u);
    ASSERT_EQ(lines[16].names.size(), 5u);
    const char* tools[] = {"CMAKE", "GATEWARE", "VULKAN", "C++", "ENTT"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(lines[16].names[i], tools[i]);
    EXPECT_STREQ(lines[19].text, "THANK YOU FOR PLAYING!");
    for (int row : {2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18, 20, 21}) {
        EXPECT_STREQ(lines[row].text, "") << row;
        EXPECT_TRUE(lines[row].names.empty()) << row;
    }
}

TEST_F(CreditsScreenTest, TheListMovesTenPixelsASecondUpAddsTwoHundredDownTakesThemAway) {
    // The UI clock moves 1/60 s per frame.
    float before = Offset();
    world.Passes(60);
    EXPECT_NEAR(Offset() - before, 10.0f, 0.01f);

    world.QueueKey(UTIL::InputCode::UP, true);
    world.Pass();
    before = Offset();
    world.Passes(30);
    // Up held for 30 frames is 0.5 s at 10 + 200 px/s, so 105 px.
    EXPECT_NEAR(Offset() - before, 105.0f, 0.05f);

    world.QueueKey(UTIL::InputCode::DOWN, true);
    world.Pass();
    before = Offset();
    world.Passes(30);
    EXPECT_NEAR(Offset() - before, 5.0f, 0.05f) << "both keys cancel out";

    world.QueueKey(UTIL::InputCode::UP, false);
    world.Pass();
    before = Offset();
    world.Passes(6);
    // Only Down is held now: 6 frames is 0.1 s at 10 - 200 = -190 px/s, so -19 px.
    EXPECT_NEAR(Offset() - before, -19.0f, 0.05f);
    // Two more seconds would take the list about 380 px below its start, and the offset stops at 0
    // instead.
    world.Passes(120);
    EXPECT_FLOAT_EQ(Offset(), 0.0f) << "never below the start";
}

// Autoscroll is turned off so that a pass leaves 1500 as it is; only an offset past the whole list
// wraps, and the wrap also turns autoscroll back on.
TEST_F(CreditsScreenTest, PastTheLastLineTheListStartsAgainFromTheBottom) {
    auto& scroll = world.registry.ctx().get<UI::CreditsScrollState>();
    scroll.scrollOffset = 1500.0f;  // some lines have left the top, the list has not
    scroll.autoScroll = false;
    world.Pass();
    EXPECT_FLOAT_EQ(scroll.scrollOffset, 1500.0f);
    scroll.scrollOffset = 100000.0f;
    world.Pass();
    EXPECT_FLOAT_EQ(scroll.scrollOffset, 0.0f);
    EXPECT_TRUE(scroll.autoScroll);
}

TEST_F(CreditsScreenTest, BackReturnsToTheMenuAndTheNextVisitStartsAtTheBottom) {
    world.Passes(30);
    ASSERT_GT(Offset(), 0.0f);
    world.registry.ctx().get<UI::CreditsScrollState>().autoScroll = false;
    // Clearing the console first makes the count below hold only the lines from the BACK click.
    world.console.Clear();
    ASSERT_TRUE(world.Click("BACK"));
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    EXPECT_FLOAT_EQ(Offset(), 0.0f);
    EXPECT_TRUE(world.registry.ctx().get<UI::CreditsScrollState>().autoScroll);
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
}

// 40 s in the menu is 2400 frames; the offset is still 0 on arrival and reaches 10 a second later,
// so time spent away is not added to the scroll.
TEST(CreditsAfterAnAbsence, EveryVisitStartsAtTheBottomHoweverLongTheScreenWasAway) {
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();
    const auto offset = [&] { return world.registry.ctx().get<UI::CreditsScrollState>().scrollOffset; };
    // The first visit after 40 s in the menu, then a return after two minutes there.
    for (const int secondsInTheMenu : {40, 120}) {
        world.Passes(secondsInTheMenu * 60);
        ASSERT_TRUE(world.Click("Credits"));
        world.Pass();
        EXPECT_FLOAT_EQ(offset(), 0.0f) << "the title waits below the window after " << secondsInTheMenu << " s";
        world.Passes(60);
        EXPECT_NEAR(offset(), 10.0f, 0.01f) << "then the list rises at its own pace";
        ASSERT_TRUE(world.Click("BACK"));
    }
}

}  // namespace
