// The heads-up display: which of its six windows show for the game data there is, where they
// stand at two window sizes, and the texts and colours they draw.
#include <gtest/gtest.h>

#include <string>

#include "support/drawn_text.h"
#include "support/screen_world.h"

namespace {

using screentest::ReadWindowDrawing;
using screentest::ScreenWorld;
using screentest::WindowWasDrawn;

// Expected colours in the library's packed 32-bit form, compared with what the drawing recorded.
constexpr ImU32 kRed = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kGreen = IM_COL32(0, 255, 0, 255);
constexpr ImU32 kYellow = IM_COL32(255, 255, 0, 255);
constexpr ImU32 kGrey = IM_COL32(128, 128, 128, 255);
constexpr ImU32 kWhite = IM_COL32(255, 255, 255, 255);

// The display over no game at all: only what each test puts into the registry is there. The
// frames are drawn without the game tick, which would build a board of its own.
struct GameHudTest : ::testing::Test {
    ScreenWorld world;
    void SetUp() override {
        world.SkipSplash();
        world.Pass();
        // Set directly rather than reached through the menus.
        world.ui().state = UI::UIState::IN_GAME_HUD;
    }
    void Draw() {
        world.DrawFrame();
        world.DrawFrame();  // the first may grow the font atlas, see ReadWindowDrawing
    }
    template <typename Component>
    Component& Add(Component value = {}) {
        return world.registry.emplace<Component>(world.registry.create(), value);
    }
    // LevelProgress lives in the registry's context, not on an entity; the returned reference lets
    // a test change it between frames.
    GAME::LevelProgress& Progress(int32_t level) {
        GAME::LevelProgress& progress = world.registry.ctx().emplace<GAME::LevelProgress>();
        progress.currentLevel = level;
        return progress;
    }
};

TEST_F(GameHudTest, EachWindowShowsWhenItsDataExistsAndTheDisplayOnlyReads) {
    Draw();
    // With nothing added, three windows draw and the three that need a score or level progress do
    // not.
    for (const char* always : {"Objective", "NextPiece", "Controls"}) EXPECT_TRUE(WindowWasDrawn(always)) << always;
    for (const char* absent : {"Score", "LevelDisplay", "LevelComplete"})
        EXPECT_FALSE(WindowWasDrawn(absent)) << absent;
    EXPECT_NE(ReadWindowDrawing("NextPiece").Find("Generating..."), nullptr);
    EXPECT_NE(ReadWindowDrawing("Controls").Find("Spacebar - Rotate"), nullptr);

    Add<GAME::Score>();
    GAME::LevelProgress& progress = Progress(1);
    Draw();
    EXPECT_TRUE(WindowWasDrawn("Score"));
    EXPECT_TRUE(WindowWasDrawn("LevelDisplay"));
    EXPECT_FALSE(WindowWasDrawn("LevelComplete"));

    // LevelDisplay needs only the progress; LevelComplete needs levelComplete set as well.
    progress.levelComplete = true;
    world.console.Clear();
    Draw();
    EXPECT_TRUE(WindowWasDrawn("LevelComplete"));
    // Two lines because Draw draws two frames, one line each; the checks after show drawing
    // changed no state, the timer included.
    EXPECT_EQ(world.console.Lines(), std::vector<std::string>(2, "Rendering screen: IN_GAME_HUD"));
    EXPECT_EQ(world.ui().state, UI::UIState::IN_GAME_HUD);
    EXPECT_TRUE(progress.levelComplete);
    EXPECT_FLOAT_EQ(progress.completeTimer, 0.0f);
}

TEST_F(GameHudTest, WindowsKeepTheirProportionsOfTheWindowSize) {
    Add<GAME::Score>();
    Progress(1).levelComplete = true;
    struct Expected {
        const char* name;
        float x, y, width, height;  // fractions of the client size
        float rounding;
    };
    const Expected windows[] = {
        {"Score", 0.12f, 0.01f, 0.23f, 0.15f, 10.0f},         {"Objective", 0.12f, 0.18f, 0.15f, 0.10f, 10.0f},
        {"NextPiece", 0.72f, 0.01f, 0.2f, 0.15f, 10.0f},      {"Controls", 0.68f, 0.86f, 0.24f, 0.12f, 10.0f},
        {"LevelDisplay", 0.425f, 0.01f, 0.15f, 0.08f, 10.0f}, {"LevelComplete", 0.25f, 0.35f, 0.5f, 0.3f, 15.0f},
    };
    // Text sizes below are measured against the default font's size.
    const float baseSize = world.ui().defaultFont->LegacySize;
    for (const auto& [W, H] : {std::pair{1280.0f, 720.0f}, std::pair{1920.0f, 1080.0f}}) {
        world.window.SimulateClientSize(static_cast<unsigned>(W), static_cast<unsigned>(H));
        Draw();
        for (const Expected& e : windows) {
            const ImGuiWindow* window = ImGui::FindWindowByName(e.name);
            ASSERT_NE(window, nullptr) << e.name;
            // The library places windows on whole pixels.
            EXPECT_NEAR(window->Pos.x, e.x * W, 1.0f) << e.name << " at " << W;
            EXPECT_NEAR(window->Pos.y, e.y * H, 1.0f) << e.name << " at " << W;
            EXPECT_NEAR(window->Size.x, e.width * W, 1.0f) << e.name << " at " << W;
            EXPECT_NEAR(window->Size.y, e.height * H, 1.0f) << e.name << " at " << W;
            EXPECT_EQ(window->Flags, 0x27) << e.name;
            EXPECT_FLOAT_EQ(window->WindowRounding, e.rounding) << e.name;
        }
        // The text grows with the screens' scale, 1.5 at 1920 by 1080; the library rounds font
        // sizes to whole pixels.
        const float s = W / 1280.0f;
        const screentest::WindowDrawing score = ReadWindowDrawing("Score");
        ASSERT_EQ(score.texts.size(), 3u) << score.AllTexts();
        // At 1920 by 1080 s is 1.5, so the three texts should measure 2.25, 3 and 1.5 times the
        // default size, within half a pixel.
        EXPECT_NEAR(score.texts[0].size, 1.5f * s * baseSize, 0.5f) << score.texts[0].text;
        EXPECT_NEAR(score.texts[1].size, 2.0f * s * baseSize, 0.5f) << score.texts[1].text;
        EXPECT_NEAR(score.texts[2].size, s * baseSize, 0.5f) << score.texts[2].text;
    }
}

TEST_F(GameHudTest, ScoreShowsTheLatestScoreAndTheComboLineFromTwoOn) {
    Add<GAME::Score>(GAME::Score{10, 1});
    Add<GAME::Score>(GAME::Score{1234, 5});  // the one made last is the game's
    GAME::ComboTracker& combo = Add<GAME::ComboTracker>();
    // Count 1 shows no combo line, 2 shows one, a negative count none; the same tracker is changed
    // between draws.
    for (const auto& [count, comboLine] : {std::pair{1, ""}, std::pair{2, "COMBO x2!"}, std::pair{-3, ""}}) {
        combo.count = count;
        Draw();
        const screentest::WindowDrawing score = ReadWindowDrawing("Score");
        ASSERT_NE(score.Find("1234"), nullptr) << score.AllTexts();
        EXPECT_EQ(score.Find("1234")->colour, IM_COL32(0, 255, 128, 255));
        EXPECT_NE(score.Find("Viruses Cleared: 5"), nullptr) << score.AllTexts();
        // An empty expected line means no combo text may appear.
        const bool shown = *comboLine != '\0';
        EXPECT_EQ(score.AllTexts().find("COMBO") != std::string::npos, shown) << count << score.AllTexts();
        if (shown) {
            ASSERT_NE(score.Find(comboLine), nullptr) << score.AllTexts();
            EXPECT_EQ(score.Find(comboLine)->colour, IM_COL32(255, 128, 0, 255));
        }
    }
}

TEST_F(GameHudTest, VirusesLeftIsRedWhileAnyRemainAndAGreenZeroAfter) {
    for (const auto& [viruses, text, colour] :
         {std::tuple{0, "0", kGreen}, std::tuple{1, "1", kRed}, std::tuple{3, "3", kRed}}) {
        while (world.CountOf<GAME::Virus>() < static_cast<size_t>(viruses)) Add<GAME::Virus>();
        Draw();
        const screentest::WindowDrawing objective = ReadWindowDrawing("Objective");
        ASSERT_EQ(objective.texts.size(), 2u) << objective.AllTexts();
        EXPECT_EQ(objective.texts[0].text, "VIRUSES LEFT");
        EXPECT_EQ(objective.texts[1].text, text);
        // Zero is green; any count left is red.
        EXPECT_EQ(objective.texts[1].colour, colour) << viruses;
    }
}

TEST_F(GameHudTest, APreviewColourOutsideTheFourShowsGreyAndQuestionMarks) {
    Add<GAME::NextPiecePreview>(GAME::NextPiecePreview{GAME::RED, 7});
    Draw();
    const screentest::WindowDrawing next = ReadWindowDrawing("NextPiece");
    ASSERT_NE(next.Find("RED"), nullptr) << next.AllTexts();
    EXPECT_EQ(next.Find("RED")->colour, kRed);
    ASSERT_NE(next.Find("???"), nullptr) << next.AllTexts();
    EXPECT_EQ(next.Find("???")->colour, kGrey);
    EXPECT_NE(next.Find("-"), nullptr);
    EXPECT_EQ(next.Find("Generating..."), nullptr);
    // One square of each colour, each outlined in white, the right one 5 pixels past the left.
    const std::vector<ImDrawVert> red = next.ShapeVertices(kRed);
    const std::vector<ImDrawVert> grey = next.ShapeVertices(kGrey);
    ASSERT_EQ(red.size(), 4u);
    ASSERT_EQ(grey.size(), 4u);
    // In the library's filled rectangle, vertices 0 and 2 are opposite corners, so this is the
    // square's width; the next line measures from the red square's right edge to the grey square's
    // left.
    EXPECT_FLOAT_EQ(red[2].pos.x - red[0].pos.x, 30.0f);
    EXPECT_FLOAT_EQ(grey[0].pos.x - red[2].pos.x, 5.0f);
    EXPECT_FALSE(next.ShapeVertices(kWhite).empty());
}

TEST_F(GameHudTest, LevelCompleteTellsTheNextLevelOrTheEndOfTheLevels) {
    struct Case {
        int32_t level;
        float timer;
        const char* secondLine;  // empty: none
    };
    // The cases fit a countdown of 2 − completeTimer: 0.5 shows 1.5, while 2.0 and 2.5 show no
    // second line; level 20 shows the end of the levels instead.
    for (const Case& c : {Case{3, 0.5f, "Next level in 1.5..."}, Case{20, 0.5f, "ALL LEVELS COMPLETE!"},
                          Case{3, 2.0f, ""}, Case{20, 2.5f, ""}}) {
        GAME::LevelProgress& progress = Progress(c.level);
        progress.levelComplete = true;
        progress.completeTimer = c.timer;
        Draw();
        const screentest::WindowDrawing complete = ReadWindowDrawing("LevelComplete");
        ASSERT_NE(complete.Find("LEVEL COMPLETE!"), nullptr) << complete.AllTexts();
        EXPECT_EQ(complete.Find("LEVEL COMPLETE!")->colour, kGreen);
        // The heading alone when no second line is expected, else both.
        const size_t expectedTexts = *c.secondLine ? 2u : 1u;
        EXPECT_EQ(complete.texts.size(), expectedTexts) << c.level << " " << c.timer << complete.AllTexts();
        if (*c.secondLine) { EXPECT_NE(complete.Find(c.secondLine), nullptr) << complete.AllTexts(); }

        const screentest::WindowDrawing level = ReadWindowDrawing("LevelDisplay");
        // LevelDisplay keeps showing the level, in yellow, while the completion window is up.
        const std::string levelText = "LEVEL " + std::to_string(c.level);
        ASSERT_NE(level.Find(levelText), nullptr) << level.AllTexts();
        EXPECT_EQ(level.Find(levelText)->colour, kYellow);
    }
}

}  // namespace
