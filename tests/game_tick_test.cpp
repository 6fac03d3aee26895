// The game tick's modes and flow: pause, the screens that leave the game alone, level
// completion after the last explosion, the last level, and the checks on a new board.
#include <gtest/gtest.h>

#include "game/grid.h"
#include "game/level_flow.h"
#include "game/next_piece_preview.h"
#include "game/player.h"
#include "game/virus_seeding.h"
#include "game_test_world.h"
#include "support/ini_text.h"
#include "support/temp_folder.h"
#include "temporary_work_dir.h"

namespace {

// Removes every seeded virus so the test can place its own board.
void RemoveViruses(GameTestWorld& world) {
    // The entities are copied into a vector first, so the loop that destroys them does not walk
    // the view's own storage while it shrinks. The global grid must already exist, which means the
    // caller has played and ticked at least once; each cell is cleared before its entity goes, so
    // the grid keeps no record of a destroyed virus.
    auto view = world.registry.view<GAME::Virus>();
    const std::vector<entt::entity> viruses(view.begin(), view.end());
    for (entt::entity virus : viruses) {
        const auto cell = world.registry.get<GAME::GridCell>(virus);
        ClearCell(*gameGrid, cell.row, cell.col);
        world.registry.destroy(virus);
    }
}

// Both halves' rows and the left half's fall timer. Equality compares the float exactly, because
// the tests that use it expect a frozen or untouched packet to keep the very same timer value, not
// a nearby one.
struct PacketSnapshot {
    int32_t leftRow, rightRow;
    float leftTimer;
    bool operator==(const PacketSnapshot& o) const {
        return leftRow == o.leftRow && rightRow == o.rightRow && leftTimer == o.leftTimer;
    }
};

// Reads the packet named in the context, so callers only use it once a tick has spawned a packet,
// as the tests assert or arrange first.
PacketSnapshot Snapshot(GameTestWorld& world) {
    const auto& packet = world.registry.ctx().get<GAME::ActivePacket>();
    return {world.registry.get<GAME::GridCell>(packet.leftHalf).row,
            world.registry.get<GAME::GridCell>(packet.rightHalf).row,
            world.registry.get<GAME::FallingState>(packet.leftHalf).fallTimer};
}

// The small game with the grid line supplied by the caller and a fall speed of 1, so a packet
// takes a second per row and stays near its entry for most tests.
std::string WorldIni(const std::string& grid) {
    return "[Grid]\n" + grid +
           "\ncellSize=2.0\n[Gameplay]\nfallSpeed=1\ncomboWindow=1.0\n"
           "[Scoring]\nvirusBasePoints=100\npacketBasePoints=10\nmatch4Bonus=50\nmatch5Bonus=100\n"
           "comboMultiplier=1.5\n[Player]\nhitpoints=3\nmodel=PlayerModel\n";
}

}  // namespace

TEST(GameTick, HoldingEscapeTogglesPauseOnceAndNothingMovesWhilePaused) {
    GameTestWorld world(WorldIni("rows=12\ncols=6"));
    testing::internal::CaptureStdout();
    world.Play();
    // Three ticks build the board and spawn the first packet before any key is pressed.
    world.Ticks(3);
    ASSERT_TRUE(world.registry.ctx().contains<GAME::ActivePacket>());

    // Escape stays held for twenty ticks but must toggle pause only once: a held key counts as one
    // press.
    world.SetKey(UTIL::InputCode::ESCAPE, true);
    world.Ticks(20);
    EXPECT_TRUE(world.ManagerHas<GAME::Pause>());
    EXPECT_EQ(world.State(), UI::UIState::PAUSE_MENU);
    const PacketSnapshot paused = Snapshot(world);
    // The preview's spin time is a global; while paused it must not advance either.
    const float spin = previewSpinTime;
    world.SetKey(UTIL::InputCode::ESCAPE, false);
    // Sixty ticks are two seconds at 1/30 s, enough for the packet to drop two rows at one row a
    // second if pause failed to stop it.
    world.Ticks(60);
    EXPECT_EQ(Snapshot(world), paused);
    EXPECT_EQ(previewSpinTime, spin);

    // A second press, held then released, unpauses; the extra tick after the release lets the fall
    // timer run again.
    world.SetKey(UTIL::InputCode::ESCAPE, true);
    world.Ticks(5);
    world.SetKey(UTIL::InputCode::ESCAPE, false);
    world.Tick();
    EXPECT_FALSE(world.ManagerHas<GAME::Pause>());
    EXPECT_EQ(world.State(), UI::UIState::IN_GAME_HUD);
    // A larger timer than at the pause shows the fall resumed from where it stopped instead of
    // restarting.
    EXPECT_GT(Snapshot(world).leftTimer, paused.leftTimer);
    testing::internal::GetCapturedStdout();
}

// The key goes down in the main menu, where it is ignored; the first game tick that sees it down
// counts it as a fresh press, and holding it afterwards changes nothing.
TEST(GameTick, EscapeIsReadOnlyWhileAGameRunsAndAKeyHeldOverAScreenChangeDoesNotToggle) {
    GameTestWorld world;
    world.registry.emplace<GAME::MainMenu>(world.manager);
    world.SetKey(UTIL::InputCode::ESCAPE, true);
    world.Ticks(3);  // in the menus the key is not read at all
    testing::internal::CaptureStdout();
    world.Play();
    world.Ticks(3);
    EXPECT_TRUE(world.ManagerHas<GAME::Pause>()) << "first seen down in the game: one toggle";
    world.Ticks(3);
    EXPECT_TRUE(world.ManagerHas<GAME::Pause>());

    // Held while the options screen shows, still held when the game's screen returns.
    world.SetKey(UTIL::InputCode::ESCAPE, false);
    // The key is released for one tick, then pressed while the options screen shows and still held
    // when the pause menu returns; that press must not toggle pause on its return.
    world.Tick();
    world.registry.ctx().get<UI::UIManager>().state = UI::UIState::OPTIONS;
    world.SetKey(UTIL::InputCode::ESCAPE, true);
    world.Ticks(2);
    world.registry.ctx().get<UI::UIManager>().state = UI::UIState::PAUSE_MENU;
    world.Ticks(2);
    EXPECT_TRUE(world.ManagerHas<GAME::Pause>());
    testing::internal::GetCapturedStdout();
}

// Each screen gets a fresh working folder and world, so a high-score file from one case cannot
// fail the next.
TEST(GameTick, OptionsLeaderboardAndCreditsScreensLeaveTheGameAlone) {
    for (UI::UIState screen : {UI::UIState::OPTIONS, UI::UIState::LEADERBOARD, UI::UIState::CREDITS}) {
        TemporaryWorkDir dir;
        GameTestWorld world;
        testing::internal::CaptureStdout();
        world.Play();
        world.Tick();
        const PacketSnapshot before = Snapshot(world);
        // Set directly, as the main menu's button would, with the game still built behind it.
        world.registry.ctx().get<UI::UIManager>().state = screen;  // the main menu's button
        world.SetKey(UTIL::InputCode::LEFT, true);
        // 3000 ticks are 100 s at the small game's fall speed of 60, so a game that kept running
        // under the screen would lock packets and end; LEFT held would also move the packet.
        world.Ticks(3000);  // long enough for an unwatched game to end by itself
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(Snapshot(world), before);
        EXPECT_FALSE(world.ManagerHas<GAME::GameOver>());
        EXPECT_EQ(world.State(), screen);
        EXPECT_FALSE(std::filesystem::exists("highscores.dat"));
    }
}

// With the virus model removed, the virus is created without a mesh collection, which the assert
// confirms before the explosion starts.
TEST(GameTick, AVirusWithoutAModelStillExplodesSoItsLevelCanEnd) {
    GameTestWorld world(WorldIni("rows=12\ncols=6"));
    world.registry.ctx().get<UTIL::ModelManager>().models.erase("Virus");
    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    RemoveViruses(world);
    const entt::entity last = CreateVirus(world.registry, *gameGrid, 0, 0, GAME::GREEN);
    ASSERT_FALSE(world.registry.all_of<UTIL::MeshCollection>(last));
    world.registry.emplace<GAME::ToDestroy>(last);
    // Twenty-four ticks cover the 0.8 s explosion at 1/30 s, the same count the next test pins.
    world.Ticks(24);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(world.registry.valid(last));
    EXPECT_NE(out.find("=== LEVEL 1 COMPLETE! ==="), std::string::npos);
}

TEST(GameTick, LevelCompletesInTheTickTheLastVirusExplosionEndsAndNoPacketAppearsDuringTheDelay) {
    GameTestWorld world(WorldIni("rows=12\ncols=6"));
    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    RemoveViruses(world);
    const entt::entity last = CreateVirus(world.registry, *gameGrid, 0, 0, GAME::YELLOW);
    world.registry.emplace<GAME::ToDestroy>(last);
    testing::internal::GetCapturedStdout();

    // Each tick's output is captured on its own so the completion message is tied to the exact
    // tick that printed it; the loop stops at the first match or after 40 ticks.
    int completedAt = -1;
    for (int tick = 1; tick <= 40 && completedAt < 0; ++tick) {
        testing::internal::CaptureStdout();
        world.Tick();
        const std::string out = testing::internal::GetCapturedStdout();
        if (out.find("=== LEVEL 1 COMPLETE! ===") != std::string::npos) {
            completedAt = tick;
            // The virus was marked for destruction, not cleared by a match, so the report shows no
            // score and no cleared viruses.
            EXPECT_NE(out.find("Current Score: 0\nTotal Viruses Cleared: 0\n"), std::string::npos);
        }
    }
    // 0.8 s divided by 1/30 s is 24 ticks, and the tick that starts the explosion is the first of
    // them.
    EXPECT_EQ(completedAt, 24) << "0.8 s of explosion at 1/30 s, counting the tick that starts it";
    EXPECT_FALSE(world.registry.valid(last));
    const auto& progress = world.registry.ctx().get<GAME::LevelProgress>();
    EXPECT_TRUE(progress.levelComplete);
    EXPECT_NEAR(progress.completeTimer, 1.0 / 30.0, 1e-6) << "the completing tick already counts";

    testing::internal::CaptureStdout();
    // After these 58 ticks the completion timer stands at 59/30 s and no packet may appear; the
    // next level is only required to have started two ticks later, at 61/30 s.
    for (int tick = 0; tick < 58; ++tick) {
        world.Tick();
        ASSERT_FALSE(world.registry.ctx().contains<GAME::ActivePacket>()) << "tick " << tick;
    }
    world.Ticks(2);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n=== STARTING LEVEL 2 ===\n"), std::string::npos);
    // Level 2's six viruses here and level 10's twenty-two in a later test both fit two per level
    // plus two.
    EXPECT_NE(out.find("[Level] Level 2 will spawn 6 viruses\n[Level] Spawning 6 viruses\n"), std::string::npos);
    EXPECT_NE(out.find("[Level] Level 2 ready!"), std::string::npos);
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 6u);
    EXPECT_TRUE(world.registry.ctx().contains<GAME::ActivePacket>());
}

// Level 20 with every virus removed: the completion that follows must end the whole game as won,
// with the game-over state and screen but not the game-over message.
TEST(GameTick, AfterTheTwentiethLevelTheGameIsCompleteNotOver) {
    TemporaryWorkDir dir;
    GameTestWorld world;
    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    world.registry.ctx().get<GAME::LevelProgress>().currentLevel = 20;
    RemoveViruses(world);
    world.Ticks(90);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n=== GAME COMPLETE! YOU BEAT ALL 20 LEVELS! ===\n"), std::string::npos);
    EXPECT_EQ(out.find("[GAME OVER]"), std::string::npos);
    EXPECT_TRUE(world.ManagerHas<GAME::GameOver>());
    EXPECT_EQ(world.State(), UI::UIState::GAME_OVER);
    // The tick itself writes no high score; the file stays absent in the fresh working folder.
    EXPECT_FALSE(std::filesystem::exists("highscores.dat")) << "the game-over screen records this game";
}

TEST(GameFlow, NewGameDropsThePreviousGameIncludingItsFallingPacket) {
    GameTestWorld world;
    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    ASSERT_TRUE(world.registry.ctx().contains<GAME::ActivePacket>());
    // Adding and removing Pause mimics leaving the previous game through the pause menu before
    // pressing Play again.
    world.registry.emplace<GAME::Pause>(world.manager);  // left through the pause menu
    world.registry.remove<GAME::Pause>(world.manager);
    world.Play();
    const std::string out = testing::internal::GetCapturedStdout();
    // Twenty-eight characters are exactly the first line, so the new-game message must come before
    // anything else Play prints.
    EXPECT_EQ(out.substr(0, 28), "[Play] Starting new game...\n");
    EXPECT_NE(out.find("[Play] Starting at Level 1\n"), std::string::npos);
    EXPECT_FALSE(world.registry.ctx().contains<GAME::ActivePacket>());
    EXPECT_EQ(world.CountOf<GAME::Virus>() + world.CountOf<GAME::DataPacket>() + world.CountOf<GAME::Score>(), 0u);
    // Play frees the old grid; the board is only rebuilt on the next tick.
    EXPECT_EQ(gameGrid, nullptr);
    EXPECT_EQ(world.State(), UI::UIState::IN_GAME_HUD);

    testing::internal::CaptureStdout();
    world.Tick();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 4u) << "no options: four viruses";
    EXPECT_EQ(world.CountOf<GAME::Score>(), 1u);
    EXPECT_EQ(world.CountOf<GAME::NextPiecePreview>(), 1u) << "the old preview and its models are gone";
    // Each virus has one mesh collection, plus two for the packet's halves and two for the
    // preview's models; leftovers from the old game would raise the count.
    EXPECT_EQ(world.CountOf<UTIL::MeshCollection>(), world.CountOf<GAME::Virus>() + 2 + 2)
        << "viruses, the packet's two halves and the two preview models";
}

// A 16 by 10 grid leaves room for the largest first level tried, 4 × 20 + 2 = 82 viruses; at virus
// level 1 it is 6.
TEST(GameFlow, FirstLevelVirusCountFollowsTheOptionsAndLaterLevelsTheirNumber) {
    GameTestWorld world(WorldIni("rows=16\ncols=10"));
    testing::internal::CaptureStdout();
    for (int32_t virusLevel : {1, 20}) {
        world.registry.ctx().insert_or_assign(UI::OptionsState{virusLevel, 1, 2});
        world.Play();
        world.Tick();
        EXPECT_EQ(world.CountOf<GAME::Virus>(), static_cast<size_t>(4 * virusLevel + 2));
    }
    // Level 9 plus one is level 10, which spawns 22 viruses, not a count from the options.
    world.registry.ctx().get<GAME::LevelProgress>().currentLevel = 9;
    StartNextLevel(world.registry);
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 22u);
    testing::internal::GetCapturedStdout();
}

TEST(GameFlow, ResetLevelKeepsTheScoreAndEndsTheCombo) {
    GameTestWorld world;
    testing::internal::CaptureStdout();
    world.Play();
    world.Tick();
    auto scoreEntity = *world.registry.view<GAME::Score>().begin();
    world.registry.get<GAME::Score>(scoreEntity).score = 1234;
    auto comboEntity = *world.registry.view<GAME::ComboTracker>().begin();
    world.registry.get<GAME::ComboTracker>(comboEntity).count = 3;
    // The Play output is discarded so the next capture holds only what ResetLevel prints.
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    ResetLevel(world.registry);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[Reset] Preparing for new level...\n[Reset] Level reset complete\n");
    EXPECT_EQ(world.registry.get<GAME::Score>(scoreEntity).score, 1234);
    EXPECT_EQ(world.registry.get<GAME::ComboTracker>(comboEntity).count, 0);
    EXPECT_EQ(world.CountOf<GAME::Virus>() + world.CountOf<GAME::DataPacket>(), 0u);
    EXPECT_FALSE(world.registry.ctx().contains<GAME::ActivePacket>());
}

// No Play was pressed, so the context holds no level progress and the call only prints the error.
TEST(GameFlow, NextLevelWithoutProgressOnlyReportsIt) {
    GameTestWorld world;
    testing::internal::CaptureStdout();
    StartNextLevel(world.registry);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Error] No LevelProgress found!\n");
}

TEST(GameFlow, GridSizesTheRulesCannotPlayOnAreAConfigurationError) {
    // A million digits saturate at the int32 limit: the message must show what was written.
    const std::string millionDigits(1000000, '9');
    struct Case {
        std::string grid;
        std::string error;  // empty: accepted
    };
    // The bounds are tried on both sides, 10 and 11 rows, 500 and 501, 1 and 2 columns, and a
    // hexadecimal value is refused with its text quoted as written.
    const Case cases[] = {
        {"rows=-1\ncols=8", "[Grid] rows = \"-1\": must be between 11 and 500"},
        {"rows=0\ncols=8", "[Grid] rows = \"0\": must be between 11 and 500"},
        {"rows=10\ncols=8", "[Grid] rows = \"10\": must be between 11 and 500"},
        {"rows=501\ncols=8", "[Grid] rows = \"501\": must be between 11 and 500"},
        {"rows=" + millionDigits + "\ncols=8", "[Grid] rows = \"" + millionDigits + "\": must be between 11 and 500"},
        {"rows=16\ncols=1", "[Grid] cols = \"1\": must be between 2 and 500"},
        {"rows=16\ncols=100000", "[Grid] cols = \"100000\": must be between 2 and 500"},
        {"rows=16\ncols=0x7fffffff", "[Grid] cols = \"0x7fffffff\": must be between 2 and 500"},
        {"rows=11\ncols=2", ""},
        {"rows=500\ncols=500", ""},
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 characters so the million-digit case does not flood the failure
        // report.
        SCOPED_TRACE(c.grid.substr(0, 40));
        GameTestWorld world(WorldIni(c.grid));
        testing::internal::CaptureStdout();
        if (c.error.empty()) {
            EXPECT_NO_THROW(InitGameBoard(world.registry));
        } else {
            try {
                InitGameBoard(world.registry);
                ADD_FAILURE() << "was accepted";
            } catch (const std::out_of_range& error) { EXPECT_EQ(std::string(error.what()), c.error); }
            // A refused size leaves no grid behind.
            EXPECT_EQ(gameGrid, nullptr);
        }
        testing::internal::GetCapturedStdout();
    }
}

// The player is told which of the two files to fix.
TEST(GameFlow, AGridSideOutOfRangeNamesTheFileItWasReadFrom) {
    const std::string millionDigits(1000000, '1');
    struct Case {
        std::string defaultsGrid;
        std::string savedGrid;  // empty: no saved file
        std::string error;
    };
    const Case cases[] = {
        {"rows=0\ncols=8", "", "../defaults.ini: [Grid] rows = \"0\": must be between 11 and 500"},
        {"rows=16\ncols=100000", "", "../defaults.ini: [Grid] cols = \"100000\": must be between 2 and 500"},
        {"rows=16\ncols=8", "rows=0\ncols=8", "../saved.ini: [Grid] rows = \"0\": must be between 11 and 500"},
        {"rows=16\ncols=8", "rows=16\ncols=" + millionDigits,
         "../saved.ini: [Grid] cols = \"" + millionDigits + "\": must be between 2 and 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.substr(0, 60));
        // The working folder is the temporary folder's bin, so "../defaults.ini" and
        // "../saved.ini" resolve to the files written beside it.
        testsupport::TempFolder folder;
        testsupport::WorkingFolderScope inBin(folder.path() / "bin");
        testsupport::WriteFile(folder.path() / "defaults.ini", WorldIni(c.defaultsGrid));
        // Written after the defaults, so it is not older and is the file loaded.
        if (!c.savedGrid.empty()) testsupport::WriteFile(folder.path() / "saved.ini", WorldIni(c.savedGrid));
        GameTestWorld world;
        // The INI-text config is replaced by a default-built one; the expected messages show the
        // sides are then read from the files and name the one they came from.
        world.registry.ctx().get<UTIL::Config>().gameConfig = std::make_shared<GameConfig>();
        testing::internal::CaptureStdout();
        try {
            InitGameBoard(world.registry);
            ADD_FAILURE() << "was accepted";
        } catch (const std::out_of_range& error) { EXPECT_EQ(std::string(error.what()), c.error); }
        testing::internal::GetCapturedStdout();
    }
}

// A fall speed that is not greater than 0.001 rows a second falls at that speed: the packet
// stays where it entered. A NaN fails every comparison, so a check for "at most 0.001" let it
// through, and the packet dropped a row each tick and filled the board in seconds.
TEST(GameTick, AFallSpeedNotAboveTheSlowestKeepsThePacketAtItsEntry) {
    // NaN, negative NaN, zero, a negative speed and the slowest allowed speed all must leave the
    // packet where it entered.
    for (const char* fallSpeed : {"nan", "-nan", "0", "-2", "0.001"}) {
        SCOPED_TRACE(fallSpeed);
        TemporaryWorkDir dir;
        GameTestWorld world(testsupport::WithIniValue(kSmallGameIni, "Gameplay", "fallSpeed", fallSpeed));
        testing::internal::CaptureStdout();
        world.Play();
        world.Tick();
        const PacketSnapshot entered = Snapshot(world);
        // The soft drop's factor of ten leaves a NaN a NaN and the others below a row in 10 s.
        world.SetKey(UTIL::InputCode::DOWN, true);
        // Ten seconds of soft drop: at 0.001 rows a second times ten, the packet covers 0.1 rows,
        // less than one.
        world.Ticks(300);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(world.registry.ctx().contains<GAME::ActivePacket>());
        EXPECT_EQ(Snapshot(world).leftRow, entered.leftRow);
        EXPECT_EQ(Snapshot(world).rightRow, entered.rightRow);
        EXPECT_FALSE(world.ManagerHas<GAME::GameOver>());
    }
}
