/*
 * Checks the game grid: GridToWorld's mapping of a cell to a world position, GetCellEntity's null
 * answer outside the board, and SafeSetCell's refusals, moves and warning, each with the exact
 * console lines it prints. It also checks that DestroyGameGrid resets the board pointer and the
 * gravity state. The board tests run on GameBoardTest, whose Board, EmptyBoard, At, MakePiece,
 * registry and console they share. DestroyGameGrid's test works on the global gameGrid,
 * gravityPending and gravityTimer directly, with no fixture.
 */
#include <gtest/gtest.h>

#include "game/grid.h"
#include "support/game_board_fixture.h"

namespace {

using gametest::GameBoardTest;

TEST(GridToWorld, MapsCellsToTheWorldWithFixedOffsets) {
    struct Case {
        int row, col;
        float cellSize;
        std::array<float, 4> expected;
    };
    // The cases fit x = (col − 16.5) × cellSize and z = (row − 14.5) × cellSize, with 1 and 1.55
    // in the other elements: (15,7) at 2 gives x = −19 and z = 1, and (3,5) at 1 gives −11.5 for
    // both.
    const Case cases[] = {
        {0, 0, 2.0f, {-33.0f, 1.0f, -29.0f, 1.55f}},
        {14, 16, 2.0f, {-1.0f, 1.0f, -1.0f, 1.55f}},
        {3, 5, 1.0f, {-11.5f, 1.0f, -11.5f, 1.55f}},
        {15, 7, 2.0f, {-19.0f, 1.0f, 1.0f, 1.55f}},
    };
    for (const auto& c : cases) {
        const auto position = GridToWorld(c.row, c.col, c.cellSize);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(position[i], c.expected[i]) << "cell (" << c.row << "," << c.col << ") element " << i;
    }
}

TEST_F(GameBoardTest, ReadsOutsideTheBoardGiveTheNullEntity) {
    GAME::Grid& grid = Board({
        "r..b",
        "....",
        "y..g",
    });
    EXPECT_EQ(grid.GetCellEntity(0, 0), At(grid, 0, 0));
    EXPECT_EQ(grid.GetCellEntity(2, 3), At(grid, 2, 3));
    // One step past each edge of the 3-by-4 board, rows −1 and 3, columns −1 and 4, and two
    // corners.
    const std::pair<int, int> outside[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 4}, {-1, -1}, {3, 4}};
    for (auto [row, col] : outside)
        EXPECT_EQ(entt::to_integral(grid.GetCellEntity(row, col)), entt::to_integral(entt::entity{entt::null}))
            << "(" << row << "," << col << ")";
}

TEST_F(GameBoardTest, SafeSetCellRefusesBadRequestsAndChangesNothing) {
    GAME::Grid& grid = Board({
        "....",
        ".r..",
    });
    const entt::entity piece = At(grid, 0, 1);
    // Created then destroyed, so its id is no longer valid in the registry.
    const entt::entity gone = registry.create();
    registry.destroy(gone);
    struct Case {
        int row, col;
        entt::entity entity;
        std::string line;
    };
    const Case cases[] = {
        {2, 0, piece, "[Grid] ERROR: SafeSetCell invalid position (2,0)"},
        {-1, 0, piece, "[Grid] ERROR: SafeSetCell invalid position (-1,0)"},
        {0, 4, piece, "[Grid] ERROR: SafeSetCell invalid position (0,4)"},
        {1, 2, entt::null, "[Grid] ERROR: SafeSetCell called with null entity at (1,2)"},
        {1, 2, gone, "[Grid] ERROR: SafeSetCell called with invalid entity at (1,2)"},
    };
    // Each refusal must print only its own line and leave both the board and the piece's GridCell
    // as they were.
    const auto before = Picture(grid);
    for (const auto& c : cases) {
        console.Clear();
        grid.SafeSetCell(registry, c.row, c.col, c.entity);
        EXPECT_EQ(console.Lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(Picture(grid), before);
        const auto& cell = registry.get<GAME::GridCell>(piece);
        EXPECT_EQ(cell.row, 0);
        EXPECT_EQ(cell.col, 1);
    }
}

TEST_F(GameBoardTest, SafeSetCellMovesAPieceAndClearsItsOldCellOnlyWhenItStillHoldsIt) {
    GAME::Grid& grid = EmptyBoard(6, 6);
    const entt::entity piece = MakePiece(3, 4, 'r');
    // The test puts the piece in the cell itself, so the board and its GridCell agree at (3,4).
    grid.cells[3][4] = piece;
    const auto id = std::to_string(entt::to_integral(piece));

    grid.SafeSetCell(registry, 2, 4, piece);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "[Grid] SafeSetCell: Cleared old position (3,4) for entity " + id,
                                   "[Grid] SafeSetCell: Entity " + id + " now at (2,4)",
                               }));
    EXPECT_EQ(grid.cells[3][4], entt::entity{entt::null});
    EXPECT_EQ(grid.cells[2][4], piece);
    EXPECT_EQ(registry.get<GAME::GridCell>(piece).row, 2);

    // Another piece has taken the recorded cell: it stays, and only the new position is told.
    const entt::entity other = MakePiece(2, 4, 'b');
    // The piece's GridCell still says (2,4), but that cell now holds other, so the next move must
    // leave it.
    grid.cells[2][4] = other;
    console.Clear();
    grid.SafeSetCell(registry, 1, 4, piece);
    EXPECT_EQ(console.Lines(), std::vector<std::string>{"[Grid] SafeSetCell: Entity " + id + " now at (1,4)"});
    EXPECT_EQ(grid.cells[2][4], other);

    // Onto an occupied cell: the occupant is replaced but keeps its own record.
    console.Clear();
    grid.SafeSetCell(registry, 2, 4, piece);
    EXPECT_EQ(grid.cells[2][4], piece);
    // other keeps its record of (2,4) though the board no longer holds it there.
    EXPECT_EQ(registry.get<GAME::GridCell>(other).row, 2);
    EXPECT_EQ(registry.get<GAME::GridCell>(other).col, 4);
}

TEST_F(GameBoardTest, SafeSetCellWarnsAboutAPieceWithoutGridCell) {
    GAME::Grid& grid = EmptyBoard(4, 4);
    const entt::entity bare = registry.create();
    const auto id = std::to_string(entt::to_integral(bare));
    // The entity is placed despite the warning.
    grid.SafeSetCell(registry, 1, 1, bare);
    EXPECT_EQ(console.Lines(), (std::vector<std::string>{
                                   "[Grid] WARNING: SafeSetCell entity " + id + " has no GridCell component!",
                                   "[Grid] SafeSetCell: Entity " + id + " now at (1,1)",
                               }));
    EXPECT_EQ(grid.cells[1][1], bare);
}

TEST(DestroyGameGrid, FreesTheBoardAndStopsGravityWithOrWithoutABoard) {
    // The board pass runs first, so the second call meets the null grid the first left behind and
    // must still reset the gravity state.
    for (bool withBoard : {true, false}) {
        if (withBoard) CreateGameGrid(4, 4);
        gravityPending = true;
        gravityTimer = 0.3f;
        DestroyGameGrid();
        EXPECT_EQ(gameGrid, nullptr);
        EXPECT_FALSE(gravityPending);
        EXPECT_EQ(gravityTimer, 0.0f);
    }
}

}  // namespace
