// The options screen: its first visit, the clamped arrows, the level bar at two window sizes,
// START with the chosen settings reaching the new game, and BACK to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/drawn_text.h"
#include "support/screen_world.h"

namespace {

using screentest::ReadWindowDrawing;
using screentest::ScreenWorld;

// Text and shapes on the screen are found by exact colour, so each constant must match what the
// options screen draws.
constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kLevelNumber = IM_COL32(0, 255, 0, 255);
constexpr ImU32 kChosen = IM_COL32(255, 200, 0, 255);
constexpr ImU32 kNotChosen = IM_COL32(150, 150, 150, 255);
// A lit segment is shaded from this top colour down to kLitBottom; ShapeVertices(kLitTop) returns
// only the segment's two top corners.
constexpr ImU32 kLitTop = IM_COL32(255, 50, 50, 255);
constexpr ImU32 kLitBottom = IM_COL32(200, 0, 0, 255);
// An unlit segment is a single flat grey, so each one adds four vertices of this colour.
constexpr ImU32 kUnlit = IM_COL32(80, 80, 80, 255);

// The rows' arrows share their visible labels; they are told apart by drawing order.
enum Row { VIRUS_ROW = 0, SPEED_ROW = 1, MUSIC_ROW = 2 };

// From the main menu's "Options" button to the screen's second frame.
void OpenOptions(ScreenWorld& world) {
    world.SkipSplash();
    // One pass lets the main menu appear before its button is clicked.
    world.Pass();
    ASSERT_TRUE(world.Click("Options"));
    // Two passes make sure a full frame of the options screen exists to read, and the console is
    // then cleared so each test counts only its own lines.
    world.Passes(2);
    world.console.Clear();
}

// A board tall enough that no game started from the screen can end within a test's passes.
std::string TallBoardIni() {
    std::string ini = kSmallGameIni;
    // The 7 is the length of "rows=12". If kSmallGameIni lacked that text, find would return npos
    // and replace would throw std::out_of_range.
    ini.replace(ini.find("rows=12"), 7, "rows=40");
    return ini;
}

struct OptionsScreenTest : ::testing::Test {
    ScreenWorld world{1280, 720, TallBoardIni()};
    void SetUp() override {
        // OptionsState is created by the options screen itself, so it must not exist before
        // OpenOptions.
        ASSERT_FALSE(world.registry.ctx().contains<UI::OptionsState>()) << "only the screen makes the settings";
        OpenOptions(world);
    }
    UI::OptionsState& options() { return world.registry.ctx().get<UI::OptionsState>(); }
};

TEST_F(OptionsScreenTest, TheFirstVisitShowsLevelOneWithOneLitSegmentMedAndPulse) {
    // The default settings are level 1, speed 1 (shown as MED) and music 0 (shown as PULSE).
    EXPECT_EQ(options().virusLevel, 1);
    EXPECT_EQ(options().speed, 1);
    EXPECT_EQ(options().musicType, 0);
    const screentest::WindowDrawing screen = ReadWindowDrawing("Options Screen");
    for (const char* label : {"GAME OPTIONS", "VIRUS LEVEL", "SPEED", "MUSIC TYPE"})
        EXPECT_NE(screen.Find(label, kRed), nullptr) << label << screen.AllTexts();
    EXPECT_NE(screen.Find("01", kLevelNumber), nullptr) << screen.AllTexts();
    for (const char* chosen : {"MED", "PULSE"}) EXPECT_NE(screen.Find(chosen, kChosen), nullptr) << chosen;
    for (const char* other : {"LOW", "HI", "DRIFT", "OFF"}) EXPECT_NE(screen.Find(other, kNotChosen), nullptr) << other;
    // Two kLitTop vertices mean one lit segment, and 19 × 4 grey vertices make up the other
    // nineteen of the twenty.
    EXPECT_EQ(screen.ShapeVertices(kLitTop).size(), 2u) << "one lit segment";
    EXPECT_EQ(screen.ShapeVertices(kUnlit).size(), 19u * 4u);
}

TEST_F(OptionsScreenTest, ArrowsStepWithinTheirRangeAndDoNothingSilentlyAtTheEnds) {
    struct Case {
        Row row;
        const char* arrow;
        int32_t from, to;
    };
    // The ranges are 1..20 for virus level and 0..2 for speed and music; a case whose from equals
    // its to presses an arrow at the end of its range.
    const Case cases[] = {
        {VIRUS_ROW, "<", 1, 1}, {VIRUS_ROW, ">", 20, 20}, {VIRUS_ROW, "<", 5, 4}, {VIRUS_ROW, ">", 19, 20},
        {SPEED_ROW, "<", 0, 0}, {SPEED_ROW, ">", 2, 2},   {SPEED_ROW, ">", 1, 2}, {MUSIC_ROW, "<", 0, 0},
        {MUSIC_ROW, ">", 2, 2}, {MUSIC_ROW, "<", 2, 1},
    };
    for (const Case& c : cases) {
        // The row index picks both the field to set and which of the identical arrow labels to
        // click.
        int32_t* fields[] = {&options().virusLevel, &options().speed, &options().musicType};
        *fields[c.row] = c.from;
        // The pass redraws the screen with the value just set, so the click acts on the current
        // state.
        world.Pass();
        world.console.Clear();
        ASSERT_TRUE(world.Click(c.arrow, c.row));
        EXPECT_EQ(*fields[c.row], c.to) << "row " << c.row << " " << c.arrow << " from " << c.from;
        // A step plays SELECT.wav once, while a press that changes nothing plays no sound.
        EXPECT_EQ(world.CountLinesWith("SELECT.wav"), c.to != c.from ? 1 : 0) << "row " << c.row << " from " << c.from;
    }
}

TEST_F(OptionsScreenTest, StartBeginsAGameWithTheChosenVirusesSpeedAndMusic) {
    // Two presses on the virus row take 1 to 3, one on the speed row takes 1 to 2, and two on the
    // music row take 0 to 2.
    for (const auto& [arrow, row] : {std::pair{">", VIRUS_ROW}, std::pair{">", VIRUS_ROW}, std::pair{">", SPEED_ROW},
                                     std::pair{">", MUSIC_ROW}, std::pair{">", MUSIC_ROW}})
        ASSERT_TRUE(world.Click(arrow, row));
    EXPECT_NE(ReadWindowDrawing("Options Screen").Find("03", kLevelNumber), nullptr);
    world.console.Clear();
    ASSERT_TRUE(world.Click("START"));

    const std::vector<std::string> lines = world.console.Lines();
    const auto start = std::find(lines.begin(), lines.end(), "START Button Pressed - Starting game with settings:");
    // The header line must be followed by at least four more, because the next check reads start +
    // 1 through start + 4.
    ASSERT_GE(std::distance(start, lines.end()), 5) << world.console.Text();
    // At level 3 the game is logged with 14 viruses; speed 2 carries multiplier 2; music 2 is the
    // setting that asks for no track, as checked below.
    EXPECT_EQ(std::vector<std::string>(start + 1, start + 5),
              (std::vector<std::string>{"  Virus Level: 3 (14 viruses)", "  Speed: 2 (multiplier: 2)", "  Music: 2",
                                        "[Play] Starting new game..."}));
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
    // The screen switches to the HUD in the same click, before any further pass.
    EXPECT_EQ(world.ui().state, UI::UIState::IN_GAME_HUD);

    // The board is built during the next pass, which is why the viruses and the packet are only
    // checked after it.
    world.Pass();
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 14u);
    const auto* packet = world.registry.ctx().find<GAME::ActivePacket>();
    ASSERT_NE(packet, nullptr);
    // The fall speed is the ini's 60 scaled by the speed multiplier 2, giving 120.
    EXPECT_FLOAT_EQ(world.registry.get<GAME::FallingState>(packet->leftHalf).fallSpeed, 60.0f * 2.0f);
    world.Passes(10);
    EXPECT_EQ(world.CountLinesWith("[Music]"), 0) << "music off: no track is asked for during the game";
    // Eleven renders are the one pass above plus the ten here.
    EXPECT_EQ(world.CountLinesWith("Rendering screen: IN_GAME_HUD"), 11);
}

TEST_F(OptionsScreenTest, BackAfterAFinishedGameLeavesOnlyTheMenuTagAndKeepsTheSettings) {
    options().virusLevel = 5;
    // The manager is left in a finished-game state, and BACK must clear it.
    world.registry.emplace<GAME::GameOver>(world.manager);
    // A second manager already has MainMenu, so the single "Adding MainMenu tag" line shows BACK
    // tags only the manager that lacks it.
    const entt::entity inMenu = world.registry.create();
    world.registry.emplace<GAME::GameManager>(inMenu);
    world.registry.emplace<GAME::MainMenu>(inMenu);
    world.Pass();
    world.console.Clear();
    ASSERT_TRUE(world.Click("BACK"));
    EXPECT_EQ(world.CountLinesWith("BACK Button Pressed - Returning to main menu"), 1);
    EXPECT_EQ(world.CountLinesWith("Adding MainMenu tag back to GameManager"), 1) << "only the manager without it";
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
    EXPECT_FALSE(world.registry.all_of<GAME::GameOver>(world.manager));
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(world.manager));
    EXPECT_TRUE(world.registry.all_of<GAME::MainMenu>(inMenu));
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
    // The main menu is rendered only in the pass after BACK, and only once.
    world.Pass();
    EXPECT_EQ(world.CountLinesWith("Rendering screen: MAIN_MENU"), 1);
    EXPECT_EQ(options().virusLevel, 5);
}

// The screen scales by the mean of its width and height ratios to 1920 by 1080: fonts, and
// the inset of the level bar's segments.
struct Size {
    unsigned width, height;
    // At 1280x720 the factor is (1280/1920 + 720/1080) / 2 = 0.6667; at 1920x1080 it is 1.
    float factor;
};
// Without PrintTo, gtest would print the parameter as raw bytes when a check fails; this prints it
// as "1280x720".
void PrintTo(const Size& size, std::ostream* out) { *out << size.width << "x" << size.height; }

struct OptionsScreenSizeTest : ::testing::TestWithParam<Size> {
    // Each parameter gets its own world at that window size, built from the default ini.
    ScreenWorld world{GetParam().width, GetParam().height};
};

TEST_P(OptionsScreenSizeTest, SegmentsAreInsetByTheFactorAndTheFirstLevelsAreLit) {
    OpenOptions(world);
    const float W = static_cast<float>(GetParam().width);
    const float H = static_cast<float>(GetParam().height);
    const float F = GetParam().factor;
    // Level 20 lights every segment, so no grey vertices are left, while level 7 leaves 13 grey
    // segments.
    for (int32_t level : {7, 20}) {
        world.registry.ctx().get<UI::OptionsState>().virusLevel = level;
        // Two passes redraw the bar with the level that was just set.
        world.Passes(2);
        const screentest::WindowDrawing screen = ReadWindowDrawing("Options Screen");
        const std::vector<ImDrawVert> tops = screen.ShapeVertices(kLitTop);
        const std::vector<ImDrawVert> bottoms = screen.ShapeVertices(kLitBottom);
        ASSERT_EQ(tops.size(), 2u * level) << "two top corners per lit segment";
        ASSERT_EQ(bottoms.size(), 2u * level);
        EXPECT_EQ(screen.ShapeVertices(kUnlit).size(), 4u * (20 - level));
        // A segment is 0.15 of the window width split twenty ways, 9.6 px at 1280. Its inset of 2F
        // is taken off both width and height, so at 1280x720 the lit box is about 8.27 by 16.67
        // px.
        const float segment = W * 0.15f / 20.0f;
        EXPECT_NEAR(tops[1].pos.x - tops[0].pos.x, segment - 2.0f * F, 1e-3f);
        EXPECT_NEAR(bottoms[0].pos.y - tops[0].pos.y, H * 0.025f - 2.0f * F, 1e-3f);
        // The leftmost segments are the lit ones.
        const float firstLeft = tops.front().pos.x;
        // Every lit top corner falls within the first `level` segment widths from the bar's left
        // edge, so the lit run starts at the left.
        for (const ImDrawVert& corner : tops) EXPECT_LT(corner.pos.x, firstLeft + segment * level);

        const std::string number = level == 7 ? "07" : "20";
        const screentest::DrawnText* shown = screen.Find(number, kLevelNumber);
        ASSERT_NE(shown, nullptr) << screen.AllTexts();
        // Fonts scale by the same factor: at 1280x720 the level number is about 21.3 px and the
        // title 48 px.
        EXPECT_NEAR(shown->size, 32.0f * F, 0.5f);
        ASSERT_NE(screen.Find("GAME OPTIONS", kRed), nullptr);
        EXPECT_NEAR(screen.Find("GAME OPTIONS", kRed)->size, 72.0f * F, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, OptionsScreenSizeTest,
                         ::testing::Values(Size{1280, 720, 0.6667f}, Size{1920, 1080, 1.0f}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             // The test names are the width and height, for example
                             // WindowSizes/OptionsScreenSizeTest.SegmentsAreInsetByTheFactorAndTheFirstLevelsAreLit/1280x720.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
