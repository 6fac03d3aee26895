#include <gtest/gtest.h>

#include "game/gravity.h"
#include "support/game_board_fixture.h"

namespace {

class GravityTest : public gametest::GameBoardTest {
protected:
    // Runs gravity steps until nothing moves; returns the number of steps that moved something.
    int Settle(GAME::Grid& grid) {
        int steps = 0;
        while (ApplyGravityStep(registry, grid, 2.0f)) {
            ++steps;
            if (steps > 100) break;
        }
        return steps;
    }
    int MarkedCount() {
        const auto lines = console.LinesStartingWith("[Orphan] Marked ");
        return lines.empty() ? -1 : std::stoi(lines.back().substr(16));
    }
};

TEST_F(GravityTest, ASingleHalfFallsOneRowPerStepToTheBottom) {
    GAME::Grid& grid = Board({
        "..r.",
        "....",
        "....",
        "....",
    });
    const entt::entity half = At(grid, 3, 2);
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(MarkedCount(), 1);
    EXPECT_TRUE(console.Contains("\n[Orphan] Scanning for unsupported pieces...\n"));
    ASSERT_TRUE(registry.all_of<GAME::FallingState>(half));

    for (int expectedRow : {2, 1, 0}) {
        EXPECT_TRUE(ApplyGravityStep(registry, grid, 2.0f));
        EXPECT_EQ(registry.get<GAME::GridCell>(half).row, expectedRow);
        EXPECT_FLOAT_EQ(registry.get<GAME::Transform>(half).matrix[14], GridToWorld(expectedRow, 2, 2.0f)[2]);
    }
    EXPECT_FALSE(registry.all_of<GAME::FallingState>(half)) << "the bottom row stops it";
    EXPECT_FALSE(ApplyGravityStep(registry, grid, 2.0f));
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"....", "....", "....", "..r."}));
}

TEST_F(GravityTest, AHalfLandingOnAPieceStaysFallingAndFallsOnWhenTheWayOpens) {
    GAME::Grid& grid = Board({
        ".b..",
        "....",
        ".Y..",
        "....",
    });
    const entt::entity half = At(grid, 3, 1);
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(Settle(grid), 1);
    EXPECT_EQ(Picture(grid, true), (std::vector<std::string>{"....", ".*..", ".Y..", "...."}));
    EXPECT_TRUE(registry.all_of<GAME::FallingState>(half));
    // Viruses never fall, even with nothing under them.
    EXPECT_EQ(registry.get<GAME::GridCell>(At(grid, 1, 1)).row, 1);
}

TEST_F(GravityTest, APairFallsOnlyWhenNeitherHalfIsHeldUp) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        std::pair<int, int> a, b;  // the pair's cells
        int marked;
        std::vector<std::string> settled;
    };
    const Case cases[] = {
        {"horizontal, one side resting", {".rb.", ".G..", "...."}, {2, 1}, {2, 2}, 0, {".rb.", ".G..", "...."}},
        {"horizontal, both loose", {".rb.", "....", "...."}, {2, 1}, {2, 2}, 2, {"....", "....", ".rb."}},
        {"vertical, lower half loose",
         {".y..", ".g..", "....", "...."},
         {3, 1},
         {2, 1},
         2,
         {"....", "....", ".y..", ".g.."}},
        {"vertical, resting", {".y..", ".g..", ".R..", "...."}, {3, 1}, {2, 1}, 0, {".y..", ".g..", ".R..", "...."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GAME::Grid& grid = Board(c.board);
        Pair(At(grid, c.a.first, c.a.second), At(grid, c.b.first, c.b.second));
        console.Clear();
        MarkOrphanedPieces(registry, grid);
        EXPECT_EQ(MarkedCount(), c.marked);
        Settle(grid);
        EXPECT_EQ(Picture(grid), c.settled);
    }
}

TEST_F(GravityTest, AVerticalPairStopsWhenItsLowerHalfReachesTheBottom) {
    GAME::Grid& grid = Board({
        "b...",
        "r...",
        "....",
    });
    const entt::entity upper = At(grid, 2, 0);
    const entt::entity lower = At(grid, 1, 0);
    Pair(upper, lower);
    MarkOrphanedPieces(registry, grid);
    EXPECT_TRUE(ApplyGravityStep(registry, grid, 2.0f));
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"....", "b...", "r..."}));
    EXPECT_FALSE(registry.all_of<GAME::FallingState>(lower));
    EXPECT_TRUE(registry.all_of<GAME::FallingState>(upper));
    EXPECT_FALSE(ApplyGravityStep(registry, grid, 2.0f));
}

TEST_F(GravityTest, AHalfWhosePartnerWasClearedFallsAlone) {
    GAME::Grid& grid = Board({
        "gb..",
        "....",
    });
    Pair(At(grid, 1, 0), At(grid, 1, 1));
    // The partner exploded: it is gone, but the survivor's link still names it.
    registry.destroy(At(grid, 1, 1));
    grid.cells[1][1] = entt::null;
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(MarkedCount(), 1);
    Settle(grid);
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"....", "g..."}));
}

TEST_F(GravityTest, TheActivePacketAndMatchedPiecesAreLeftOut) {
    GAME::Grid& grid = Board({
        "rb..",
        "....",
        "..y.",
        "..G.",
    });
    registry.ctx().emplace<GAME::ActivePacket>(GAME::ActivePacket{At(grid, 3, 0), At(grid, 3, 1), 0});
    registry.emplace<GAME::ToDestroy>(At(grid, 0, 2));  // a matched virus holds nothing up
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(MarkedCount(), 1);
    EXPECT_FALSE(registry.all_of<GAME::FallingState>(At(grid, 3, 0)));
    EXPECT_TRUE(registry.all_of<GAME::FallingState>(At(grid, 1, 2)));
}

// A vertical packet that locked in the top row keeps its upper half above the grid, in no cell.
// Once the lower half is cleared, that half has lost its support like any other and falls in.
TEST_F(GravityTest, AHalfAboveTheTopWhosePartnerClearedFallsIntoTheGrid) {
    GAME::Grid& grid = Board({
        ".r..",
        ".Y..",
        "....",
        "....",
    });
    const entt::entity lower = At(grid, 3, 1);
    const entt::entity upper = MakePiece(4, 1, 'b');
    Pair(upper, lower);
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(MarkedCount(), 0) << "held up by its partner, which rests on the virus";

    // The lower half is matched: its link goes from both halves and it leaves its cell.
    registry.remove<GAME::ConnectedPair>(upper);
    registry.destroy(lower);
    grid.cells[3][1] = entt::null;
    console.Clear();
    MarkOrphanedPieces(registry, grid);
    EXPECT_EQ(MarkedCount(), 1);
    EXPECT_EQ(Settle(grid), 1);
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{".b..", ".Y..", "....", "...."}));
    EXPECT_EQ(registry.get<GAME::GridCell>(upper).row, 3);
    EXPECT_FLOAT_EQ(registry.get<GAME::Transform>(upper).matrix[14], GridToWorld(3, 1, 2.0f)[2]);
}

}  // namespace

namespace {

// Only the upper half of a standing pair carries FallingState (the scan never leaves a pair so,
// but nothing else forbids it): the pair still moves down as a whole and both halves stay on
// the board.
TEST_F(GravityTest, AFallingUpperHalfTakesItsLowerPartnerAlongWithoutLosingEither) {
    GAME::Grid& grid = Board({
        ".g..",
        ".r..",
        "....",
    });
    const entt::entity upper = At(grid, 2, 1);
    const entt::entity lower = At(grid, 1, 1);
    Pair(upper, lower);
    registry.emplace<GAME::FallingState>(upper);
    EXPECT_TRUE(ApplyGravityStep(registry, grid, 2.0f));
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"....", ".g..", ".r.."}));
    EXPECT_EQ(grid.cells[1][1], upper);
    EXPECT_EQ(grid.cells[0][1], lower);
}

}  // namespace
