// The real game binary's media-control error lines: the main menu starts its track on its
// first frame, when no track is open yet, so the failed stop and close print "[MCI ERROR]"
// lines long after the game's narrow console output began; both must reach the console. The
// splash is skipped with Space on a display of the test's own, so the menu comes at once.
// The sound device is opened by then (the skip's click sound): on a machine without a sound
// card that must not leave the sound library's own complaints on the console.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/game_process.h"
#include "support/private_display.h"

namespace {

using namespace std::chrono_literals;

TEST(GameAudio, MciErrorLinesAppearAfterTheNarrowOutput) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    testsupport::GameFolderCopy game;
    const auto logs = game.root().parent_path();
    const pid_t gamePid = testsupport::detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(), logs / "game.out",
                                                     logs / "game.err", true);
    // Past the splash, wait for the menu's first track, then close the window as a player would.
    testsupport::WindowDriver driver;
    const std::string window = driver.FindWindow("Vexbane");
    EXPECT_TRUE(!window.empty() && testsupport::SkipSplash(driver, window, logs / "game.out"));
    EXPECT_NE(testsupport::WaitForText(logs / "game.out", "[MCI ERROR] Command: close"), std::string::npos);
    const bool closed = testsupport::CloseGameWindow(gamePid, logs, 30);
    int exitStatus = -1;
    const bool exited = testsupport::detail::Wait(gamePid, closed ? 60s : 5s, exitStatus);
    const std::string output = testsupport::ReadFile(logs / "game.out");
    const std::string errors = testsupport::ReadFile(logs / "game.err");
    const std::string diagnostics = "\n--- stdout ---\n" + output + "\n--- stderr ---\n" + errors;
    ASSERT_TRUE(exited) << diagnostics;
    EXPECT_EQ(errors, "") << "only the game's own lines, on standard output";

    const std::size_t stopLine = output.find("[MCI ERROR] Command: stop KJX_MUSIC_ALIAS -> ");
    ASSERT_NE(stopLine, std::string::npos) << diagnostics;
    EXPECT_GT(stopLine, 0u) << "narrow output should have come first" << diagnostics;
    const std::size_t closeLine = output.find("\n", stopLine) + 1;
    EXPECT_EQ(output.compare(closeLine, 46, "[MCI ERROR] Command: close KJX_MUSIC_ALIAS -> "), 0) << diagnostics;
    // And the narrow lines after them still arrive.
    EXPECT_NE(output.find("[Cleanup] Registry cleared", closeLine), std::string::npos) << diagnostics;
}

}  // namespace
