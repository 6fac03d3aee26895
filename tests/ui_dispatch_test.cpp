// The screen dispatch: the splash sequence and its skip, the one hand-off to the menus, the
// state-change report, the screens' scale and the mouse handed to Dear ImGui.
#include <gtest/gtest.h>

#include "support/screen_world.h"
#include "ui/screens.h"

namespace {

using screentest::ScreenWorld;

// File-wide counter bumped by CountMainMenuTag; only the hand-off test connects it, and it reads
// the value before and after the hand-off.
int mainMenuTagsMade = 0;
void CountMainMenuTag(entt::registry&, entt::entity) { ++mainMenuTagsMade; }

// The steps add up on one registry. The 0.5 and 0.5 steps end a fade-in, so alpha reaches 1.0.
// After 1.5 and then 0.6 seconds the logo has shown 2.1 s and fade-out starts, with the overshoot
// dropped so alpha stays 1.0. A further 0.25 s gives 0.75. The 5 s step ends the studio phase and
// starts the next screen at alpha 0 with the surplus discarded, so the last 0.25 s gives 0.25.
TEST(SplashTimer, EachScreenFadesInStaysAndFadesOutAndALongFrameEndsOnlyItsPhase) {
    entt::registry registry;
    struct Step {
        float seconds;
        UI::SplashScreen screen;
        float alpha;
        bool fadingIn, fadingOut;
    };
    const Step steps[] = {
        {0.5f, UI::SplashScreen::STUDIO_LOGO, 0.5f, true, false},
        {0.5f, UI::SplashScreen::STUDIO_LOGO, 1.0f, false, false},  // fade-in done
        {1.5f, UI::SplashScreen::STUDIO_LOGO, 1.0f, false, false},  // displaying
        {0.6f, UI::SplashScreen::STUDIO_LOGO, 1.0f, false, true},  // 2.1 s shown: fade out
        {0.25f, UI::SplashScreen::STUDIO_LOGO, 0.75f, false, true},
        {5.0f, UI::SplashScreen::GATEWARE_LOGO, 0.0f, true, false},  // the rest is dropped
        {0.25f, UI::SplashScreen::GATEWARE_LOGO, 0.25f, true, false},
    };
    for (const Step& step : steps) {
        // The registry starts empty, so the ctx().get below relies on this call having put the
        // SplashScreenManager into the context.
        AdvanceSplashTimer(registry, step.seconds);
        const auto& splash = registry.ctx().get<UI::SplashScreenManager>();
        EXPECT_EQ(splash.currentScreen, step.screen) << "after " << step.seconds;
        EXPECT_FLOAT_EQ(splash.alpha, step.alpha) << "after " << step.seconds;
        EXPECT_EQ(splash.fadingIn, step.fadingIn);
        EXPECT_EQ(splash.fadingOut, step.fadingOut);
    }
}

// A second GameManager entity without the MainMenu tag is added, and the counter is connected only
// after construction. The hand-off must tag that entity and leave world.manager, already tagged,
// alone, so the count ends at exactly 1.
TEST(ScreenDispatch, TheSplashRunsSixteenSecondsThenHandsOffToTheMainMenuOnce) {
    ScreenWorld world;
    const entt::entity second = world.registry.create();
    world.registry.emplace<GAME::GameManager>(second);
    world.registry.on_construct<GAME::MainMenu>().connect<&CountMainMenuTag>();

    int passes = 0;
    // ctx().emplace returns the existing manager or default-makes one. The cap of 1000 ends the
    // loop if the splash never reaches DONE.
    while (world.registry.ctx().emplace<UI::SplashScreenManager>().currentScreen != UI::SplashScreen::DONE &&
           passes < 1000) {
        world.Pass();
        ++passes;
    }
    // 16 s at 30 passes a second, plus at most one pass per phase.
    EXPECT_GE(passes, 480);
    EXPECT_LE(passes, 480 + 12);
    EXPECT_EQ(world.CountLinesWith("[Splash] All screens complete - transitioning to main menu"), 1);
    // The frame the splash ends on draws nothing and dispatches nothing.
    EXPECT_EQ(world.CountLinesWith("Rendering screen: "), 0);
    EXPECT_EQ(mainMenuTagsMade, 0);

    // The pass after DONE is the hand-off. It renders the main menu once and logs no state-change
    // report.
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 1);
    EXPECT_EQ(world.CountLinesWith("UI STATE CHANGE"), 0);
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(second));
    EXPECT_EQ(mainMenuTagsMade, 1) << "only the manager that lacked the tag gets one";

    // Three more passes add three render lines (1 + 3 = 4) and no new [Splash] line, so the
    // hand-off does not repeat.
    world.Passes(3);
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 4);
    EXPECT_EQ(world.CountLinesWith("[Splash]"), 1);
}

// ENTER is down on the splash's first frame and skips it, naming SELECT.wav once. The skipping
// pass draws nothing, so the 600 later passes give exactly 600 MAIN_MENU lines. The SPACE press
// among them neither skips again nor completes the splash.
TEST(ScreenDispatch, AKeyAlreadyDownOnTheFirstFrameSkipsTheSplashOnce) {
    ScreenWorld world;
    world.QueueKey(UTIL::InputCode::ENTER, true);
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("[Splash] User skipped splash screens"), 1);
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1) << world.console.Text();
    world.QueueKey(UTIL::InputCode::SPACE, true);
    world.Passes(600);
    EXPECT_EQ(world.CountLinesWith("[Splash]"), 1);
    EXPECT_EQ(world.CountLinesWith("All screens complete"), 0);
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 600);
}

// Both assignments fall between two dispatches, so one report runs from MAIN_MENU to WIN_LEVEL and
// OPTIONS is never named. The unchanged pass reports nothing, and the CREDITS change makes the
// second of the two reports.
TEST(ScreenDispatch, ChangesBetweenTwoDispatchesAreReportedOnceFromFirstToLast) {
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();  // hand-off
    world.ui().state = UI::UIState::OPTIONS;
    world.ui().state = UI::UIState::WIN_LEVEL;
    world.Pass();
    world.Pass();
    world.ui().state = UI::UIState::CREDITS;
    world.Pass();

    const std::string text = world.console.Text();
    EXPECT_EQ(world.CountLinesWith("===== UI STATE CHANGE ====="), 2);
    EXPECT_NE(text.find("\n===== UI STATE CHANGE =====\nPrevious: MAIN_MENU -> Current: WIN_LEVEL\n"
                        "===========================\n\nRendering screen: WIN_LEVEL\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Previous: WIN_LEVEL -> Current: CREDITS\n"), std::string::npos) << text;
    EXPECT_EQ(world.CountLinesWith("Previous: MAIN_MENU -> Current: OPTIONS"), 0);
}

// Worked cases: 2560x720 gives min(2, 1) = 1, 640x720 gives min(0.5, 1) = 0.5, and 1920x1080 gives
// 1.5. A zero width, a zero height or a zero reference width yields 0.
TEST(ScreenScale, TheSmallerRatioToTheOpeningSizeAndNothingForAnEmptyWindow) {
    UI::UIManager ui;
    ui.referenceWidth = 1280;
    ui.referenceHeight = 720;
    struct Case {
        unsigned width, height;
        float scale;
    };
    for (const Case& c : {Case{1280, 720, 1.0f}, Case{2560, 720, 1.0f}, Case{1280, 360, 0.5f}, Case{640, 720, 0.5f},
                          Case{1920, 1080, 1.5f}, Case{0, 720, 0.0f}, Case{1280, 0, 0.0f}}) {
        EXPECT_FLOAT_EQ(ScreenScale(c.width, c.height, ui), c.scale) << c.width << "x" << c.height;
    }
    ui.referenceWidth = 0;
    EXPECT_FLOAT_EQ(ScreenScale(1280, 720, ui), 0.0f);
}

// A client height of 0 means neither pass logs a render or submits "Main Menu". Clearing the
// console first limits the count to those passes. Restoring the size brings both back on the next
// pass.
TEST(ScreenDispatch, AMinimisedWindowSkipsTheScreensForThatFrame) {
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();
    world.window.SimulateClientSize(1280, 0);
    world.console.Clear();
    world.Passes(2);
    EXPECT_EQ(world.CountLinesWith("Rendering screen: "), 0);
    EXPECT_FALSE(screentest::WindowWasDrawn("Main Menu"));
    world.window.SimulateClientSize(1280, 720);
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 1);
    EXPECT_TRUE(screentest::WindowWasDrawn("Main Menu"));
}

// The press is queued once and never repeated. From the second pass on, Dear ImGui reports the
// left button held at the queued position. The release likewise needs two passes to show.
TEST(ScreenDispatch, AHeldLeftButtonStaysDownForDearImGuiUntilReleased) {
    ScreenWorld world;
    world.SkipSplash();
    world.QueueMouse(100.0f, 200.0f);
    world.QueueKey(UTIL::InputCode::MOUSE_LEFT, true);
    for (int pass = 0; pass < 5; ++pass) {
        world.Pass();
        if (pass >= 1) {  // what a frame feeds, the next frame's NewFrame takes in
            EXPECT_TRUE(ImGui::GetIO().MouseDown[0]) << "pass " << pass;
            EXPECT_FALSE(ImGui::GetIO().MouseDown[1]);
            EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.x, 100.0f);
            EXPECT_FLOAT_EQ(ImGui::GetIO().MousePos.y, 200.0f);
        }
    }
    world.QueueKey(UTIL::InputCode::MOUSE_LEFT, false);
    world.Passes(2);
    EXPECT_FALSE(ImGui::GetIO().MouseDown[0]);
}

}  // namespace
