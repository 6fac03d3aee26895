// Whole games in one process: the real registry and systems, a small board, a fast fall,
// keys scripted through the input seam, the tick patched at a fixed 1/30 s, no window.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "game/grid.h"
#include "game/player.h"
#include "game/virus_seeding.h"
#include "game_test_world.h"
#include "scores/high_scores.h"
#include "support/text_search.h"
#include "temporary_work_dir.h"

using testsupport::Occurrences;

namespace {

// A player who wiggles the packet, turns it, drops it fast now and then, and pauses once.
void ScriptKeys(GameTestWorld& world, int tick) {
    switch (tick % 40) {
        case 2: world.SetKey(UTIL::InputCode::LEFT, true); break;
        case 6: world.SetKey(UTIL::InputCode::LEFT, false); break;
        case 8: world.SetKey(UTIL::InputCode::SPACE, true); break;
        case 9: world.SetKey(UTIL::InputCode::SPACE, false); break;
        case 12: world.SetKey(UTIL::InputCode::RIGHT, true); break;
        case 20: world.SetKey(UTIL::InputCode::RIGHT, false); break;
        case 25: world.SetKey(UTIL::InputCode::DOWN, true); break;
        case 30: world.SetKey(UTIL::InputCode::DOWN, false); break;
        default: break;
    }
    if (tick == 50 || tick == 70) world.SetKey(UTIL::InputCode::ESCAPE, true);
    if (tick == 52 || tick == 72) world.SetKey(UTIL::InputCode::ESCAPE, false);
}

std::string TallerGameIni() {
    std::string ini = kSmallGameIni;
    ini.replace(ini.find("rows=12"), 7, "rows=15");
    return ini;
}

// Plays with the scripted keys until the game is over; returns the number of ticks.
int PlayUntilGameOver(GameTestWorld& world) {
    world.Play();
    int tick = 0;
    for (; tick < 20000 && !world.ManagerHas<GAME::GameOver>(); ++tick) {
        ScriptKeys(world, tick);
        world.Tick();
    }
    return tick;
}

// Replaces the seeded viruses by two red ones at the bottom left and paints the falling
// packet red: it lands beside them (columns 2 and 3 of six) and makes a row of four.
void PlaceWinningBoard(GameTestWorld& world) {
    auto seeded = world.registry.view<GAME::Virus>();
    for (entt::entity virus : std::vector<entt::entity>(seeded.begin(), seeded.end())) {
        const auto cell = world.registry.get<GAME::GridCell>(virus);
        ClearCell(*gameGrid, cell.row, cell.col);
        world.registry.destroy(virus);
    }
    CreateVirus(world.registry, *gameGrid, 0, 0, GAME::RED);
    CreateVirus(world.registry, *gameGrid, 0, 1, GAME::RED);
    const auto packet = world.registry.ctx().get<GAME::ActivePacket>();
    world.registry.get<GAME::PuzzleColor>(packet.leftHalf).color = GAME::RED;
    world.registry.get<GAME::PuzzleColor>(packet.rightHalf).color = GAME::RED;
}

}  // namespace

TEST(WholeGame, PlaysUntilNoPacketFitsAndRecordsOnePlaceholderRow) {
    TemporaryWorkDir dir;
    GameTestWorld world(TallerGameIni());
    InitGameEntities(world.registry);
    ASSERT_TRUE(world.ManagerHas<GAME::MainMenu>());

    testing::internal::CaptureStdout();
    world.Tick();  // the menus
    const int tick = PlayUntilGameOver(world);
    world.Ticks(5);  // the ended game stays ended
    RecordHighScore(world.registry);  // what the game-over screen does when it first shows
    const std::string out = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(world.ManagerHas<GAME::GameOver>()) << "no game over in " << tick << " ticks";
    EXPECT_EQ(world.State(), UI::UIState::GAME_OVER);
    EXPECT_EQ(Occurrences(out, "[GAME OVER] Cannot spawn\n"), 1u);
    EXPECT_GE(Occurrences(out, "[Spawn] Creating new piece at row 14"), 3u);
    EXPECT_GE(Occurrences(out, "[Virus] #"), 4u);
    EXPECT_NE(out.find("[Move] Horizontal shift"), std::string::npos);
    EXPECT_EQ(Occurrences(out, "NEW HIGH SCORE"), 1u);

    const std::string table = TemporaryWorkDir::ReadFile("highscores.dat");
    EXPECT_EQ(Occurrences(table, "PLR|"), 1u);
    EXPECT_TRUE(std::regex_match(table, std::regex(R"(PLR\|-?\d+\|\d+\|\d+\|\d{4}-\d{2}-\d{2}\n)"))) << table;
    const auto& decision = world.registry.ctx().get<GAME::LocalHighScoreDecision>();
    EXPECT_TRUE(decision.recorded);

    // Back to the menu: the decision belongs to the game that ended.
    world.registry.emplace<GAME::MainMenu>(world.manager);
    world.Tick();
    EXPECT_FALSE(world.registry.ctx().contains<GAME::LocalHighScoreDecision>());
    EXPECT_EQ(world.State(), UI::UIState::MAIN_MENU);
}

TEST(WholeGame, ASecondGameAfterAGameOverClearsItsLevelAndStartsTheNext) {
    TemporaryWorkDir dir;
    GameTestWorld world;
    InitGameEntities(world.registry);
    testing::internal::CaptureStdout();
    PlayUntilGameOver(world);
    ASSERT_TRUE(world.ManagerHas<GAME::GameOver>());
    world.registry.emplace<GAME::MainMenu>(world.manager);  // "Return to Menu"
    world.Tick();
    world.SetKey(UTIL::InputCode::LEFT, false);
    world.SetKey(UTIL::InputCode::RIGHT, false);
    world.SetKey(UTIL::InputCode::DOWN, false);
    world.SetKey(UTIL::InputCode::SPACE, false);
    world.SetKey(UTIL::InputCode::ESCAPE, false);
    const std::string firstGame = testing::internal::GetCapturedStdout();
    const std::string tableAfterFirst = TemporaryWorkDir::ReadFile("highscores.dat");
    EXPECT_EQ(Occurrences(firstGame, "[GAME OVER] Cannot spawn"), 1u);
    EXPECT_EQ(Occurrences(tableAfterFirst, "PLR|"), 1u);

    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    PlaceWinningBoard(world);
    for (int tick = 0; tick < 400 && world.registry.ctx().get<GAME::LevelProgress>().currentLevel < 2; ++tick) {
        world.Tick();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.registry.ctx().get<GAME::LevelProgress>().currentLevel, 2);
    EXPECT_NE(out.find("[Match] Found 4 pieces to clear"), std::string::npos);
    EXPECT_NE(out.find("[Explosion] Starting electrical burst for virus"), std::string::npos);
    EXPECT_NE(out.find("[PlayerMaskFlash] ===== TRIGGERING MASK FLASH ====="), std::string::npos);
    // 2 viruses x 100 + 2 halves x 10 + the bonus for four, counted from 0 again.
    EXPECT_NE(out.find("\n=== LEVEL 1 COMPLETE! ===\nCurrent Score: 270\nTotal Viruses Cleared: 2\n"),
              std::string::npos);
    EXPECT_NE(out.find("\n=== STARTING LEVEL 2 ===\n"), std::string::npos);
    EXPECT_EQ(out.find("[GAME OVER]"), std::string::npos);
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 6u);
    EXPECT_EQ(world.CountOf<GAME::NextPiecePreview>(), 1u);
    EXPECT_EQ(TemporaryWorkDir::ReadFile("highscores.dat"), tableAfterFirst) << "the first game's one row stays";
}
