// The real game with its window taken off the screen during a game, as a window manager's
// minimise does (an unmap, on a display of the test's own): it skips its frames at no more
// than the frame rate, costs next to no processor time, plays on behind the window, and draws
// the board again once the window is back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/driven_game.h"
#include "support/ini_text.h"
#include "support/text_search.h"

using namespace std::chrono_literals;
using testsupport::Occurrences;

TEST(HiddenWindowBlackBox, AnUnmappedGameSkipsFramesAtTheFrameRateOnLittleCpuAndDrawsTheBoardOnceMapped) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);

    // Twenty-four rows leave at least fourteen above the viruses: the first packet lands four
    // to eight seconds after the start at three rows a second, so the next one enters while the
    // window is away, and no pile reaches the top before the window is back.
    const testsupport::GameFolderCopy folder;
    std::string settings = testsupport::ReadFile(folder.root() / "defaults.ini");
    settings = testsupport::WithIniValue(settings, "Grid", "rows", "24");
    settings = testsupport::WithIniValue(settings, "Gameplay", "fallSpeed", "3");
    testsupport::WriteFile(folder.root() / "defaults.ini", settings);
    testsupport::DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Play] Starting new game...")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(4, "IN_GAME_HUD")) << game.Diagnostics();

    game.UnmapWindow();
    ASSERT_TRUE(game.Await("Failed to start frame!\n", 10s))
        << "the game never noticed the unmap" << game.Diagnostics();
    const std::size_t from = game.Output().size();
    const double cpuBefore = game.CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);
    const double cpu = game.CpuSeconds() - cpuBefore;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string away = game.Output().substr(from);
    ASSERT_GE(cpuBefore, 0.0) << "no processor time in /proc";

    // A pass a frame: one line each, sixty a second and a few more for the clock's edges. A
    // spinning loop writes that many in a millisecond, and takes a whole core.
    const std::size_t skipped = Occurrences(away, "Failed to start frame!\n");
    EXPECT_LE(skipped, static_cast<std::size_t>(60.0 * seconds + 30)) << "skipped frames in " << seconds << " s";
    EXPECT_EQ(Occurrences(away, "Rendering screen: "), 0u) << "a frame was drawn into the unmapped window";
    // Well under a core even where other tests share the processors.
    EXPECT_LT(cpu, 0.2 * seconds) << "processor seconds in " << seconds << " s";
    // The game went on behind the window: the first packet landed and the next one entered.
    EXPECT_GE(Occurrences(away, "[Spawn] Creating new piece"), 1u) << away.substr(0, 4000);

    game.MapWindow();
    ASSERT_TRUE(game.AwaitFrames(4, "IN_GAME_HUD")) << "no frames after the map" << game.Diagnostics();
    testsupport::Picture board;
    ASSERT_TRUE(game.Screenshot("hidden_window_mapped_again.png", board));
    EXPECT_GT(board.Count(testsupport::kBoardFrame, testsupport::kFrameTolerance), 5000) << "the board's frame";

    ASSERT_TRUE(game.RequestClose());
    int exitStatus = -1;
    ASSERT_TRUE(game.WaitForExit(60s, exitStatus)) << game.Diagnostics();
    EXPECT_EQ(exitStatus, 0);
}
