// The tick runs over every piece every frame, on boards of up to 500 x 500 cells: while the
// packet is in the air and nothing locks or matches, it must take nothing from the heap.
#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "game/player.h"
#include "game_test_world.h"
#include "support/allocation_counter.h"
#include "support/temp_folder.h"
#include "support/wave_file.h"

TEST(GameTickAllocations, ASteadyTickAllocatesNothing) {
    // The game's track plays from "../Audio Files", as in the game folder, so the tick only asks
    // whether it still plays; it lasts far longer than the test.
    testsupport::TempFolder folder;
    testsupport::WriteToneWave(folder.path() / "Audio Files" / "Music" / "PULSE.wav", 20.0);
    testsupport::WorkingFolderScope workingFolder(folder.path() / "bin");

    // A packet falls a row in 100 s: it stays in the air for the whole test.
    std::string ini = kSmallGameIni;
    ini.replace(ini.find("fallSpeed=60"), 12, "fallSpeed=0.01");
    GameTestWorld world(ini);
    InitGameEntities(world.registry);
    testing::internal::CaptureStdout();
    world.Play();
    world.Ticks(5);  // the board, the first packet, the music
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(world.registry.ctx().contains<GAME::ActivePacket>());
    ASSERT_TRUE(MusicPlayer{}.IsPlaying());

    const std::uint64_t before = testsupport::AllocationsOnThisThread();
    world.Ticks(30);
    EXPECT_EQ(testsupport::AllocationsOnThisThread() - before, 0u);
}
