// The rains behind the menus when their screen comes back after a long absence on the UI
// clock: the first frame of the return shows every piece where the last frame before the
// absence left it, and from then on the pieces move at their own speeds again.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "support/screen_world.h"
#include "ui/leaderboard_screen.h"

namespace {

using screentest::ScreenWorld;

// Where one piece of a rain stands in a frame: a digit line's left edge or a falling
// column's head; `extent`, the digits of a line on the window, tells a whole line from one cut
// by the window's edges.
struct Piece {
    float position = 0.0f;
    int extent = 0;
};
bool operator==(const Piece& a, const Piece& b) { return a.position == b.position && a.extent == b.extent; }
using RainPicture = std::map<int, Piece>;

// The digit rain of the screen's window as the last frame drew it: per row, the left edge of
// its leftmost visible digit and how many digits are visible. Only the rain is drawn with no
// red or blue and a see-through green, and text comes in four corners per glyph.
RainPicture DigitRainOf(const char* windowName) {
    RainPicture rows;
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr) return rows;
    const ImVector<ImDrawVert>& vertices = window->DrawList->VtxBuffer;
    int rainVertices = 0;
    for (const ImDrawVert& vertex : vertices) {
        const auto channel = [&](int shift) { return (vertex.col >> shift) & 0xFF; };
        const bool isRain = channel(IM_COL32_R_SHIFT) == 0 && channel(IM_COL32_B_SHIFT) == 0 &&
                            channel(IM_COL32_G_SHIFT) > 0 && channel(IM_COL32_A_SHIFT) > 0 &&
                            channel(IM_COL32_A_SHIFT) < 200;
        if (!isRain || rainVertices++ % 4 != 0) continue;  // the glyph's top-left corner only
        // Line i stands at y = 18 i - 20; a glyph's top lies less than a line below that.
        const int row = static_cast<int>(std::floor((vertex.pos.y + 20.0f) / 18.0f));
        Piece& line = rows.try_emplace(row, Piece{vertex.pos.x, 0}).first->second;
        line.position = std::min(line.position, vertex.pos.x);
        ++line.extent;
    }
    EXPECT_EQ(rainVertices % 4, 0) << windowName;
    return rows;
}

// The high-score screen's falling columns: the head of each.
RainPicture CharacterRain() {
    RainPicture columns;
    for (std::size_t i = 0; i < leaderboardRainColumns.size(); ++i)
        columns[static_cast<int>(i)] = Piece{leaderboardRainColumns[i].y, 0};
    return columns;
}

struct RainScreen {
    const char* name;
    // Button labels: the menu's button that opens the screen (none for the menu itself), the
    // screen's button that leaves it, and the button that brings it back.
    const char* open;
    const char* leave;
    const char* comeBack;
    std::function<RainPicture()> picture;
    // Pixels a piece moves in a second of the UI clock (the digit rain's drawn edges are whole
    // pixels, so one more either way).
    float slowest, fastest;
    // Whether a piece can be compared over a second: a digit line whole on the window in both
    // frames (it neither entered, left nor wrapped), a column that did not start again at the top.
    std::function<bool(const Piece& before, const Piece& after)> comparable;
    std::size_t leastCompared;
};

bool WholeLine(const Piece& before, const Piece& after) { return before.extent == after.extent && after.extent >= 20; }
bool StillFalling(const Piece& before, const Piece& after) { return after.position >= before.position; }

const RainScreen kRainScreens[] = {
    {"Options Screen", "Options", "BACK", "Options", [] { return DigitRainOf("Options Screen"); }, 19.0f, 61.0f,
     WholeLine, 5},
    {"Credits Screen", "Credits", "BACK", "Credits", [] { return DigitRainOf("Credits Screen"); }, 19.0f, 61.0f,
     WholeLine, 5},
    {"Leaderboard Screen", "High Scores", "Back", "High Scores", CharacterRain, 29.99f, 100.01f, StillFalling, 50},
    {"Main Menu", nullptr, "Options", "BACK", [] { return DigitRainOf("Main Menu"); }, 19.0f, 61.0f, WholeLine, 5},
};

TEST(RainAfterAnAbsence, TheReturnShowsTheRainAsItWasLeftThenItMovesAtItsOwnSpeedsAgain) {
    leaderboardRainReady = false;  // the columns made afresh for this window
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();
    for (const RainScreen& screen : kRainScreens) {
        SCOPED_TRACE(screen.name);
        if (screen.open != nullptr) { ASSERT_TRUE(world.Click(screen.open)); }
        world.Passes(30);

        // The click's frame is the screen's last before the absence.
        ASSERT_TRUE(world.Click(screen.leave));
        const RainPicture left = screen.picture();
        world.Passes(40 * 60);  // 40 s of the UI clock on the other screen
        ASSERT_TRUE(world.Click(screen.comeBack));
        world.Pass();
        const RainPicture returned = screen.picture();
        ASSERT_FALSE(left.empty());
        EXPECT_TRUE(returned == left) << "the first frame back moved the rain";

        world.Passes(60);
        const RainPicture later = screen.picture();
        std::size_t compared = 0;
        for (const auto& [key, before] : returned) {
            const auto after = later.find(key);
            if (after == later.end() || !screen.comparable(before, after->second)) continue;
            ++compared;
            const float moved = after->second.position - before.position;
            EXPECT_GE(moved, screen.slowest) << "piece " << key;
            EXPECT_LE(moved, screen.fastest) << "piece " << key;
        }
        EXPECT_GE(compared, screen.leastCompared);
        // Back in the menu, drawn, for the next screen.
        if (screen.open != nullptr) {
            ASSERT_TRUE(world.Click(screen.leave));
            world.Pass();
        }
    }
}

}  // namespace
