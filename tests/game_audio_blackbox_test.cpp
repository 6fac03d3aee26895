// The real game binary's media-control error lines: the main menu starts its track on its
// first frame, when no track is open yet, so the failed stop and close print "[MCI ERROR]"
// lines long after the game's narrow console output began; both must reach the console.
// Disabled until the main menu screen is in the game: before it, nothing in the running game
// plays music. (Checked with a stand-in menu that polls IsPlaying and plays its track.)

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/game_process.h"

namespace {

using namespace std::chrono_literals;

TEST(GameAudio, DISABLED_MciErrorLinesAppearAfterTheNarrowOutput) {
  if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
  testsupport::GameFolderCopy game;
  const auto logs = game.root().parent_path();
  const pid_t gamePid = testsupport::detail::Spawn({(game.bin() / "vexbane").string()}, game.bin(),
                                                   logs / "game.out", logs / "game.err", true);
  // Wait for the menu's first track, then close the window as a player would.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline &&
         testsupport::ReadFile(logs / "game.out").find("[MCI ERROR] Command: close") == std::string::npos) {
    std::this_thread::sleep_for(50ms);
  }
  const bool closed = testsupport::CloseGameWindow(gamePid, logs, 30);
  int exitStatus = -1;
  const bool exited = testsupport::detail::Wait(gamePid, closed ? 60s : 5s, exitStatus);
  const std::string output = testsupport::ReadFile(logs / "game.out");
  const std::string diagnostics = "\n--- stdout ---\n" + output;
  ASSERT_TRUE(exited) << diagnostics;

  const std::size_t stopLine = output.find("[MCI ERROR] Command: stop KJX_MUSIC_ALIAS -> ");
  ASSERT_NE(stopLine, std::string::npos) << diagnostics;
  EXPECT_GT(stopLine, 0u) << "narrow output should have come first" << diagnostics;
  const std::size_t closeLine = output.find("\n", stopLine) + 1;
  EXPECT_EQ(output.compare(closeLine, 46, "[MCI ERROR] Command: close KJX_MUSIC_ALIAS -> "), 0) << diagnostics;
  // And the narrow lines after them still arrive.
  EXPECT_NE(output.find("[Cleanup] Registry cleared", closeLine), std::string::npos) << diagnostics;
}

}  // namespace
