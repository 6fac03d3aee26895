/*
 * Checks the match scan and the marking step on boards written as strings, one per row, where '.'
 * is an empty cell and each letter is a piece of that colour: uppercase for a virus, lowercase for
 * a packet half, as the expected counts show. MatchDetector reads a grid without changing it and
 * returns the matched entities with virus and packet counts. MarkForDestruction then takes that
 * result and the same grid, tags each piece, unlinks its pairs and frees its cells. Both write to
 * the console the fixture captures, so tests clear it just before the step whose lines they check.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "game/matching.h"
#include "support/game_board_fixture.h"

namespace {

using gametest::GameBoardTest;

// A run needs four or more pieces of one colour in one row or column, so three in a row, or a run
// split by a gap or by another colour, gives nothing. The matched count is of distinct pieces, and
// the virus count is how many of those are uppercase.
TEST_F(GameBoardTest, RunsOfFourOrMoreOfOneColourMatch) {
    struct Case {
        const char* name;
        std::vector<std::string> board;
        size_t matched;
        int viruses;
    };
    const Case cases[] = {
        {"three in a row", {"......", "rrr...", "bbb..."}, 0, 0},
        {"four", {"......", ".rrrr.", "......"}, 4, 0},
        {"five", {"......", "......", "gggggb"}, 5, 0},
        {"broken by a gap", {"........", "rr.rrr..", "........"}, 0, 0},
        {"broken by a colour", {"........", "rrrbrrr.", "........"}, 0, 0},
        {"two runs in one scan", {"yyyy....", "........", "....bbbb"}, 8, 0},
        {"vertical four", {"..b...", "..b...", "..b...", "..b...", "......"}, 4, 0},
        {"crossing runs share a piece", {"...g..", "...g..", "gggg..", "...g..", "......"}, 7, 0},
        {"viruses and halves mix", {"......", "RrRr..", "......"}, 4, 2},
        {"a virus column", {"Y.....", "y.....", "Y.....", "Y.....", "......"}, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GAME::Grid& grid = Board(c.board);
        // Clearing here keeps lines written while building the board out of the console checks
        // below.
        console.Clear();
        const auto before = Picture(grid);
        const GAME::MatchResult result = MatchDetector(registry, grid);
        EXPECT_EQ(result.entities.size(), c.matched);
        EXPECT_EQ(result.virusCount, c.viruses);
        EXPECT_EQ(result.packetCount, int(c.matched) - c.viruses);
        // In "crossing runs share a piece", a column and a row of four g meet in one cell, so
        // sorted output without repeats holds 4 + 4 − 1 = 7 entities.
        EXPECT_TRUE(std::is_sorted(result.entities.begin(), result.entities.end(),
                                   [](auto a, auto b) { return entt::to_integral(a) < entt::to_integral(b); }));
        EXPECT_EQ(std::adjacent_find(result.entities.begin(), result.entities.end()), result.entities.end());
        if (c.matched == 0)
            EXPECT_EQ(console.Text(), "");
        else
            EXPECT_EQ(console.Lines(),
                      std::vector<std::string>{"[MatchDetector] Found " + std::to_string(c.matched) + " matches (" +
                                               std::to_string(c.viruses) + " viruses)"});
        EXPECT_EQ(Picture(grid), before) << "the scan changes nothing";
    }
}

// A 3-by-3 board has no room for four in either direction. A full row of six matches, and a column
// of three does not.
TEST_F(GameBoardTest, NarrowOrLowBoardsHaveNoRunsInThatDirection) {
    GAME::Grid& narrow = Board({"rrr", "rrr", "rrr"});
    EXPECT_TRUE(MatchDetector(registry, narrow).entities.empty());
    GAME::Grid& low = Board({"bbbbbb", "......"});
    EXPECT_EQ(MatchDetector(registry, low).entities.size(), 6u);
    GAME::Grid& wideButLow = Board({"g.....", "g.....", "g....."});
    EXPECT_TRUE(MatchDetector(registry, wideButLow).entities.empty());
}

// Each change leaves its row with only three matchable pieces, one short of a run.
TEST_F(GameBoardTest, PiecesWithoutColourOrNoLongerAliveNeverMatch) {
    GAME::Grid& grid = Board({"rrrr....", "bbbb...."});
    registry.remove<GAME::PuzzleColor>(At(grid, 1, 2));
    registry.destroy(At(grid, 0, 1));  // a stale identifier stays in the cell
    EXPECT_TRUE(MatchDetector(registry, grid).entities.empty());
}

// Pieces are created in the reverse of grid order, so identifiers and grid positions disagree.
TEST_F(GameBoardTest, MarkingFreesCellsBreaksPairsOnceAndFollowsIdentifierOrder) {
    GAME::Grid& grid = EmptyBoard(6, 4);
    std::vector<entt::entity> column;
    for (int row = 3; row >= 0; --row) {
        const entt::entity piece = MakePiece(row, 1, row == 0 ? 'R' : 'r');
        grid.cells[row][1] = piece;
        column.push_back(piece);
    }
    // (2,1) and (3,1) are the two halves of one landed packet; (1,1) is paired with (1,2).
    const entt::entity outside = MakePiece(1, 2, 'b');
    grid.cells[1][2] = outside;
    Pair(At(grid, 3, 1), At(grid, 2, 1));
    Pair(At(grid, 1, 1), outside);

    const GAME::MatchResult result = MatchDetector(registry, grid);
    ASSERT_EQ(result.entities.size(), 4u);
    console.Clear();
    MarkForDestruction(registry, result, grid);

    // Marking opens with an empty line. Each piece then gets a line, VIRUS for the R at row 0 and
    // PACKET for the rest. A pair is broken only when the first of its halves is reached: rows 3
    // and 1 log it, while row 2, whose link went when row 3's did, does not.
    std::vector<std::string> expected = {"", "[Destroy] Marking 4 entities..."};
    for (entt::entity e : result.entities) {
        const auto& cell = registry.get<GAME::GridCell>(e);
        expected.push_back(std::string("  [Destroy] ") + (cell.row == 0 ? "VIRUS" : "PACKET") + " at (" +
                           std::to_string(cell.row) + ",1)");
        if (cell.row == 3 || cell.row == 1) expected.push_back("  [Destroy] Breaking connection");
    }
    expected.push_back("[Destroy] All matched pieces marked for destruction");
    EXPECT_EQ(console.Lines(), expected);
    // Identifier order follows creation: the top piece comes first.
    EXPECT_EQ(result.entities.front(), column.front());

    for (entt::entity e : result.entities) {
        EXPECT_TRUE(registry.all_of<GAME::ToDestroy>(e));
        EXPECT_FALSE(registry.all_of<GAME::ConnectedPair>(e));
    }
    EXPECT_FALSE(registry.all_of<GAME::ConnectedPair>(outside)) << "the surviving half is on its own now";
    // Column 1 is freed and the unmatched b stays; grid row 1 is Picture's fifth string of six.
    EXPECT_EQ(Picture(grid), (std::vector<std::string>{"....", "....", "....", "....", "..b.", "...."}));
}

// The link outlives its partner, so marking drops it with nothing to log or unlink on the other
// side.
TEST_F(GameBoardTest, AMatchedHalfWhosePartnerIsGoneLosesItsLinkQuietly) {
    GAME::Grid& grid = Board({"gggg"});
    const entt::entity half = At(grid, 0, 0);
    const entt::entity partner = MakePiece(1, 0, 'b');
    Pair(half, partner);
    registry.destroy(partner);
    const GAME::MatchResult result = MatchDetector(registry, grid);
    console.Clear();
    MarkForDestruction(registry, result, grid);
    EXPECT_FALSE(console.Contains("Breaking connection"));
    EXPECT_FALSE(registry.all_of<GAME::ConnectedPair>(half));
}

}  // namespace
