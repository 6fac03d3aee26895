/*
 * Checks how a two-half packet is moved and turned: rotation around the left half with its wall
 * kicks, blocked turns, sideways shifts, held-key repeat and the turn key's fresh-press rule, soft
 * drop, and fall speed taken from the config and the options. The fixture extends GameBoardTest.
 * PlacePacket builds the two halves, puts them on the board, installs them as the context's
 * ActivePacket and then calls EnsurePacketControl; only after that can RotatePacket,
 * ShiftPacketHorizontally or UpdatePacketControl (through Tick) act on them. Results are read back
 * from GridCell components, grid.cells, Transform matrices and exact console lines. Rows count up
 * from the bottom, so the last string of a board is row 0.
 */
#include <gtest/gtest.h>

#include "components/UI.h"
#include "game/packet_control.h"
#include "game/packet_moves.h"
#include "game/packet_spawn.h"
#include "support/game_board_fixture.h"

namespace {

class PacketControlTest : public gametest::GameBoardTest {
protected:
    // Makes (left, right) the active, falling packet; halves inside the board enter their cells.
    GAME::ActivePacket& PlacePacket(GAME::Grid& grid, int leftRow, int leftCol, int rightRow, int rightCol,
                                    int orientation) {
        // The lowercase letters are what Picture prints for the packet halves, which keeps them
        // apart from the board's uppercase pieces.
        const entt::entity left = MakePiece(leftRow, leftCol, 'r');
        const entt::entity right = MakePiece(rightRow, rightCol, 'b');
        for (auto [half, row, col] : {std::tuple{left, leftRow, leftCol}, std::tuple{right, rightRow, rightCol}}) {
            registry.emplace<GAME::FallingState>(half);
            // A half at or above grid.rows lies above the top edge, stays out of the cells, and
            // still keeps its GridCell position.
            if (row < grid.rows) grid.cells[row][col] = half;
        }
        // insert_or_assign replaces the packet left by an earlier case in the same test.
        registry.ctx().insert_or_assign(GAME::ActivePacket{left, right, orientation});
        EnsurePacketControl(registry);
        return registry.ctx().get<GAME::ActivePacket>();
    }

    std::pair<int, int> PositionOf(entt::entity half) {
        const auto& cell = registry.get<GAME::GridCell>(half);
        return {cell.row, cell.col};
    }

    // The number of ticks of length dt until a timer that starts at 0 reaches `interval`,
    // adding time the way the control does (in double, stored as float).
    static int TicksToReach(float interval, double dt) {
        // Timer values can round differently in float, so the tick count is found with the same
        // double-add-then-float step the control uses, rather than from interval / dt. The
        // do-while always counts at least one tick.
        float timer = 0.0f;
        int ticks = 0;
        do {
            timer = static_cast<float>(static_cast<double>(timer) + dt);
            ++ticks;
        } while (timer < interval);
        return ticks;
    }

    void Tick(GAME::Grid& grid, double dt) { UpdatePacketControl(registry, grid, dt); }
};

TEST_F(PacketControlTest, EachTurnWritesItsLineAndMovesTheRightHalfAroundThePivot) {
    struct Case {
        int orientation;
        std::pair<int, int> right;  // before the turn; the left half stays at (8,4)
        std::pair<int, int> turned;
        int next;
        const char* line;
    };
    // With the pivot at (8,4), the right half goes (8,5) → (9,4) → (8,3) → (7,4) → (8,5) as the
    // orientation steps 0 → 1 → 2 → 3 → 0; "UP" means one row higher.
    const Case cases[] = {
        {0, {8, 5}, {9, 4}, 1, "[Rotate] Horizontal LR \xE2\x86\x92 Vertical UD (right goes UP)"},
        {1, {9, 4}, {8, 3}, 2, "[Rotate] Vertical UD \xE2\x86\x92 Horizontal RL (right goes LEFT)"},
        {2, {8, 3}, {7, 4}, 3, "[Rotate] Horizontal RL \xE2\x86\x92 Vertical DU (right goes DOWN)"},
        {3, {7, 4}, {8, 5}, 0, "[Rotate] Vertical DU \xE2\x86\x92 Horizontal LR (right goes RIGHT)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GAME::Grid& grid = EmptyBoard(16, 8);
        auto& packet = PlacePacket(grid, 8, 4, c.right.first, c.right.second, c.orientation);
        console.Clear();
        ASSERT_TRUE(RotatePacket(registry, grid, packet, 2.0f));
        const auto [row, col] = c.turned;
        // A turn logs its direction, then one SafeSetCell line for each half (left first), then a
        // SUCCESS line naming both cells.
        EXPECT_EQ(
            console.Lines(),
            (std::vector<std::string>{
                c.line,
                "[Grid] SafeSetCell: Entity " + std::to_string(entt::to_integral(packet.leftHalf)) + " now at (8,4)",
                "[Grid] SafeSetCell: Entity " + std::to_string(entt::to_integral(packet.rightHalf)) + " now at (" +
                    std::to_string(row) + "," + std::to_string(col) + ")",
                "[Rotate] SUCCESS at L(8,4) R(" + std::to_string(row) + "," + std::to_string(col) + ")",
            }));
        EXPECT_EQ(packet.orientation, c.next);
        EXPECT_EQ(PositionOf(packet.rightHalf), c.turned);
        EXPECT_EQ(grid.cells[row][col], packet.rightHalf);
        // The cell the right half left is cleared, so no entity holds two cells.
        EXPECT_EQ(grid.cells[c.right.first][c.right.second], entt::entity{entt::null});
        // The Transform's x follows the new cell through GridToWorld with cell size 2.0.
        EXPECT_FLOAT_EQ(registry.get<GAME::Transform>(packet.rightHalf).matrix[12], GridToWorld(row, col, 2.0f)[0]);
    }
}

TEST_F(PacketControlTest, WallKicksMoveThePacketWhenTheTurnInPlaceIsBlocked) {
    struct Case {
        const char* kick;
        std::vector<std::string> board;  // 4 rows x 4 columns, top row first
        std::pair<int, int> left, right;
        int orientation;
        std::pair<int, int> kickedLeft, kickedRight;
        int blockedAttempts;
    };
    // The kicks are tried in the order LEFT, RIGHT, UP, and each blocked try logs a line.
    // blockedAttempts is one for LEFT (only the turn in place failed) up to three for UP; in the
    // UP case the cells below are taken by Y, B and G in turn.
    const Case cases[] = {
        // Vertical, right half below, pivot in the last column: the turn would leave the board.
        {"LEFT", {"....", "....", "....", "...."}, {2, 3}, {1, 3}, 3, {2, 2}, {2, 3}, 1},
        // Vertical, right half above, pivot in column 0.
        {"RIGHT", {"....", "....", "....", "...."}, {1, 0}, {2, 0}, 1, {1, 1}, {1, 0}, 2},
        // Lying on a full row: turning the right half down needs one row up.
        {"UP", {"....", "....", "....", "RBYG"}, {1, 2}, {1, 1}, 2, {2, 2}, {1, 2}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kick);
        GAME::Grid& grid = Board(c.board);
        auto& packet = PlacePacket(grid, c.left.first, c.left.second, c.right.first, c.right.second, c.orientation);
        console.Clear();
        ASSERT_TRUE(RotatePacket(registry, grid, packet, 2.0f));
        EXPECT_TRUE(console.Contains("[Rotate] Trying wall kicks...\n"));
        EXPECT_TRUE(console.Contains(std::string("[Rotate] Wall kick ") + c.kick + " succeeded\n"));
        EXPECT_EQ(console.LinesStartingWith("[Rotate] Position blocked").size(), size_t(c.blockedAttempts));
        EXPECT_EQ(PositionOf(packet.leftHalf), c.kickedLeft);
        EXPECT_EQ(PositionOf(packet.rightHalf), c.kickedRight);
        EXPECT_EQ(grid.cells[c.kickedLeft.first][c.kickedLeft.second], packet.leftHalf);
        EXPECT_EQ(grid.cells[c.kickedRight.first][c.kickedRight.second], packet.rightHalf);
        EXPECT_EQ(packet.orientation, (c.orientation + 1) % 4);
    }
}

TEST_F(PacketControlTest, ABlockedTurnLeavesEveryCellAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::pair<int, int> left, right;
        int attempts;  // UP is not tried in the top row
    };
    const Case cases[] = {
        {"boxed in", {"B.G.", "R..Y", "RBYG"}, {1, 2}, {1, 1}, 4},
        {"top row", {"B..G", "RBYG", "GRBY"}, {2, 2}, {2, 1}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GAME::Grid& grid = Board(c.board);
        auto& packet = PlacePacket(grid, c.left.first, c.left.second, c.right.first, c.right.second, 2);
        // The whole grid is copied before the turn, so any cell a failed try touched would show up
        // in the comparison.
        const auto before = grid.cells;
        console.Clear();
        EXPECT_FALSE(RotatePacket(registry, grid, packet, 2.0f));
        EXPECT_EQ(grid.cells, before);
        EXPECT_EQ(packet.orientation, 2);
        EXPECT_EQ(PositionOf(packet.leftHalf), c.left);
        EXPECT_EQ(PositionOf(packet.rightHalf), c.right);
        // In the top-row case the UP kick is never tried, which leaves three logged attempts
        // instead of four.
        EXPECT_EQ(console.LinesStartingWith("[Rotate] Position blocked").size(), size_t(c.attempts));
        EXPECT_EQ(console.Lines().back(), "[Rotate] All attempts failed - rotation blocked");
    }
}

TEST_F(PacketControlTest, SideMovesStopAtWallsAndPiecesWithoutAWord) {
    GAME::Grid& grid = Board({
        "........",
        "........",
        "R.......",
    });
    auto& packet = PlacePacket(grid, 1, 1, 1, 2, 0);
    console.Clear();
    ASSERT_TRUE(ShiftPacketHorizontally(registry, grid, packet, -1, 2.0f));
    EXPECT_TRUE(console.Contains("[Move] Horizontal shift LEFT - L(1,0) R(1,1)\n"));
    // The board's R at row 0 lies below the packet's row 1, so it does not block the move to
    // column 0.
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"........", "rb......", "R......."}));

    const auto before = grid.cells;
    console.Clear();
    // At the wall the shift returns false, leaves every cell as it was and logs nothing at all.
    EXPECT_FALSE(ShiftPacketHorizontally(registry, grid, packet, -1, 2.0f));
    EXPECT_EQ(grid.cells, before);
    EXPECT_EQ(console.Text(), "");

    ASSERT_TRUE(ShiftPacketHorizontally(registry, grid, packet, +1, 2.0f));
    EXPECT_TRUE(console.Contains("[Move] Horizontal shift RIGHT - L(1,1) R(1,2)\n"));
    // A successful shift also moves the Transform to the new cell's world x.
    EXPECT_FLOAT_EQ(registry.get<GAME::Transform>(packet.rightHalf).matrix[12], GridToWorld(1, 2, 2.0f)[0]);
}

TEST_F(PacketControlTest, AnUpperHalfAboveTheTopEdgeStillMovesSideways) {
    GAME::Grid& grid = Board({
        "..G.....",
        "........",
    });
    // On a 2-row board the right half at row 2 sits above the top edge and has no cell.
    auto& packet = PlacePacket(grid, 1, 3, 2, 3, 1);
    ASSERT_TRUE(ShiftPacketHorizontally(registry, grid, packet, +1, 2.0f));
    EXPECT_EQ(PositionOf(packet.rightHalf), std::make_pair(2, 4));
    // Only the left half, now in column 4, shows in the picture; the right half moved to (2,4) but
    // is still above the board.
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"..G.r...", "........"}));
    // Into the occupied top-row cell: refused.
    ShiftPacketHorizontally(registry, grid, packet, -1, 2.0f);
    EXPECT_FALSE(ShiftPacketHorizontally(registry, grid, packet, -1, 2.0f));
    EXPECT_EQ(PositionOf(packet.leftHalf), std::make_pair(1, 3));
}

TEST_F(PacketControlTest, AHeldSideKeyRepeatsAtTheMoveInterval) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    auto& packet = PlacePacket(grid, 10, 6, 10, 7, 0);
    const double dt = 1.0 / 60.0;
    // perMove is the number of ticks needed for the move timer to reach 0.1 s at 60 ticks a
    // second.
    const int perMove = TicksToReach(0.1f, dt);
    HoldKeys({UTIL::InputCode::LEFT, UTIL::InputCode::RIGHT});  // left wins
    std::vector<int> moveTicks;
    int lastCol = 6;
    for (int tick = 1; tick <= 10 * perMove; ++tick) {
        Tick(grid, dt);
        const int col = PositionOf(packet.leftHalf).second;
        if (col != lastCol) moveTicks.push_back(tick);
        lastCol = col;
    }
    // Six moves reach the wall at column 0; after that the held key changes nothing.
    EXPECT_EQ(moveTicks, (std::vector<int>{perMove, 2 * perMove, 3 * perMove, 4 * perMove, 5 * perMove, 6 * perMove}));
    EXPECT_EQ(lastCol, 0);
}

TEST_F(PacketControlTest, TheTurnKeyNeedsAFreshPressAfterTheTurnInterval) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    auto& packet = PlacePacket(grid, 8, 3, 8, 4, 0);
    const double dt = 1.0 / 60.0;
    const int perTurn = TicksToReach(0.12f, dt);
    // At least three ticks are needed so that the perTurn - 2 release below is at least one tick,
    // which makes the later press a fresh one.
    ASSERT_GE(perTurn, 3);
    auto releaseFor = [&](int ticks) {
        ReleaseKeys();
        for (int i = 0; i < ticks; ++i) Tick(grid, dt);
    };
    auto pressOnce = [&] {
        HoldKeys({UTIL::InputCode::SPACE});
        Tick(grid, dt);
    };

    // The timer starts at 0: let it reach the interval with the key up (this also forgets a
    // key left down by an earlier test), then a press turns at once.
    releaseFor(perTurn - 1);
    pressOnce();
    EXPECT_EQ(packet.orientation, 1);
    // Keeping the key down for three intervals turns nothing more, so each turn needs a new press.
    for (int i = 0; i < 3 * perTurn; ++i) Tick(grid, dt);
    EXPECT_EQ(packet.orientation, 1) << "holding the key turns once";

    // After a turn, a press in the last tick before the interval is up is lost, also while
    // it is held on past the interval.
    releaseFor(1);
    pressOnce();
    ASSERT_EQ(packet.orientation, 2) << "the hold above outlasted the interval";
    // One release tick after the turn, perTurn - 2 more, and the press tick make perTurn - 1 ticks
    // in all, one short of the interval.
    releaseFor(perTurn - 2);
    pressOnce();
    EXPECT_EQ(packet.orientation, 2);
    for (int i = 0; i < perTurn; ++i) Tick(grid, dt);
    EXPECT_EQ(packet.orientation, 2);

    // The first press once the interval is up turns.
    releaseFor(1);
    pressOnce();
    EXPECT_EQ(packet.orientation, 3);
    // The key is left released so that no held SPACE carries into later tests.
    releaseFor(1);
}

TEST_F(PacketControlTest, SoftDropMultipliesTheFallSpeedByTenWhileHeld) {
    UseConfig(gametest::StandardIni() + "[Gameplay]\nfallSpeed=1.5\n");
    GAME::Grid& grid = EmptyBoard(16, 8);
    auto& packet = PlacePacket(grid, 8, 3, 8, 4, 0);
    HoldKeys({UTIL::InputCode::DOWN});
    // With DOWN held, both halves fall at ten times the configured 1.5.
    Tick(grid, 0.01);
    EXPECT_FLOAT_EQ(registry.get<GAME::FallingState>(packet.leftHalf).fallSpeed, 15.0f);
    EXPECT_FLOAT_EQ(registry.get<GAME::FallingState>(packet.rightHalf).fallSpeed, 15.0f);
    ReleaseKeys();
    // On release the fall speed goes back to the configured value in the very next tick.
    Tick(grid, 0.01);
    EXPECT_FLOAT_EQ(registry.get<GAME::FallingState>(packet.leftHalf).fallSpeed, 1.5f);
}

TEST_F(PacketControlTest, FallSpeedFollowsTheConfigurationAndTheOptionsSpeed) {
    struct Case {
        const char* fallSpeed;  // nullptr: key missing
        int speedSetting;  // -1: no options
        float spawnSpeed;
        float controlSpeed;
    };
    // The options speed scales the fall speed by 0.5, 1 or 2 for settings 0, 1 and 2, and by 1
    // when no options exist. A missing or unreadable key makes the spawn fall back to a base of
    // 1.0 that is still scaled (1.0 × 2 and 1.0 × 0.5), while the control keeps 1.0.
    const Case cases[] = {
        {"2.0", -1, 2.0f, 2.0f},
        {"2.0", 0, 1.0f, 1.0f},
        {"2.0", 2, 4.0f, 4.0f},
        {"2.0", 1, 2.0f, 2.0f},
        // Without the key the spawn still applies the options factor; the control does not.
        {nullptr, 2, 2.0f, 1.0f},
        {"fast", 0, 0.5f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fallSpeed ? c.fallSpeed : "(missing)") + " speed " + std::to_string(c.speedSetting));
        UseConfig(std::string("[Grid]\nrows=16\ncols=8\ncellSize=2.0\n[Gameplay]\n") +
                  (c.fallSpeed ? std::string("fallSpeed=") + c.fallSpeed + "\n" : ""));
        // Each case starts with no options, and the next line adds them only when the case asks
        // for a speed.
        registry.ctx().erase<UI::OptionsState>();
        if (c.speedSetting >= 0) registry.ctx().emplace<UI::OptionsState>().speed = c.speedSetting;
        EXPECT_FLOAT_EQ(ComputeFallSpeed(registry), c.spawnSpeed);
        GAME::Grid& grid = EmptyBoard(16, 8);
        auto& packet = PlacePacket(grid, 8, 3, 8, 4, 0);
        // With the keys released, soft drop cannot multiply the speed the control writes.
        ReleaseKeys();
        Tick(grid, 0.01);
        EXPECT_FLOAT_EQ(registry.get<GAME::FallingState>(packet.leftHalf).fallSpeed, c.controlSpeed);
    }
}

}  // namespace
