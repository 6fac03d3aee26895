/*
 * Tests spawning the next two-half packet and the check and move that make it fall. Each test
 * builds its board from text rows through the GameBoardTest fixture, which also records console
 * output, and then checks the registry, grid cells and console lines. The spawn tests cover where
 * the packet appears, its colours, speed and drawn model, what blocks a spawn, and which model
 * each half copies. The last test covers CanPacketMoveDown and MovePacketDown. Loops reuse one
 * fixture, so each pass removes the packet, console text or registry contents before the next.
 */
#include <gtest/gtest.h>

#include "game/matching.h"
#include "game/next_piece_preview.h"
#include "game/packet_control.h"
#include "game/packet_fall.h"
#include "game/packet_spawn.h"
#include "support/game_board_fixture.h"

namespace {

using gametest::GameBoardTest;
using gametest::StandardIni;

// The expected pairs equal cols/2-1 and cols/2 in integer division: 8 columns give 3 and 4, 7
// columns give 2 and 3.
TEST_F(GameBoardTest, SpawnPlacesThePreviewColoursAtTheTwoCentreColumnsOfTheTopRow) {
    struct Case {
        int cols, leftCol, rightCol;
    };
    for (const Case c : {Case{8, 3, 4}, Case{7, 2, 3}}) {
        SCOPED_TRACE("cols " + std::to_string(c.cols));
        UseConfig(StandardIni(16, c.cols));
        GAME::Grid& grid = EmptyBoard(16, c.cols);
        InitNextPiecePreview(registry);
        // auto deduces a value, so this keeps the colours announced before the spawn, whatever the
        // spawn then does to the preview.
        const auto announced = registry.get<GAME::NextPiecePreview>(CurrentPreviewEntity(registry));

        ASSERT_TRUE(SpawnNextPacket(registry, grid));
        const auto& packet = registry.ctx().get<GAME::ActivePacket>();
        EXPECT_EQ(packet.orientation, GAME::HORIZONTAL_LR);
        const auto& left = registry.get<GAME::GridCell>(packet.leftHalf);
        const auto& right = registry.get<GAME::GridCell>(packet.rightHalf);
        EXPECT_EQ(left.row, 15);
        EXPECT_EQ(left.col, c.leftCol);
        EXPECT_EQ(right.row, 15);
        EXPECT_EQ(right.col, c.rightCol);
        EXPECT_EQ(registry.get<GAME::PuzzleColor>(packet.leftHalf).color, announced.leftColor);
        EXPECT_EQ(registry.get<GAME::PuzzleColor>(packet.rightHalf).color, announced.rightColor);
        // The fall speed is read from the registry's current settings through ComputeFallSpeed,
        // not fixed by the test.
        EXPECT_FLOAT_EQ(registry.get<GAME::FallingState>(packet.leftHalf).fallSpeed, ComputeFallSpeed(registry));
        EXPECT_FALSE(registry.get<GAME::FallingState>(packet.rightHalf).locked);
        // The halves enter their cells only at their first move.
        EXPECT_EQ(grid.cells[15][c.leftCol], entt::entity{entt::null});
        EXPECT_TRUE(registry.ctx().contains<GAME::PacketControl>());
        EXPECT_TRUE(console.Contains("\n[Spawn] Creating new piece at row 15 (grid rows: 0-15)\n"));

        // The half is drawn with a tinted copy of the packet model at scale 0.55.
        const auto& transform = registry.get<GAME::Transform>(packet.leftHalf).matrix;
        // The test compares elements 12 to 15 of the half's matrix with this position, so those
        // elements carry the placement.
        const auto position = GridToWorld(15, c.leftCol, 2.0f);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(transform[12 + i], position[i]);
        const auto& collection = registry.get<UTIL::MeshCollection>(packet.leftHalf);
        ASSERT_EQ(collection.meshEntities.size(), 1u);
        const auto& instance = registry.get<DRAW::GPUInstance>(collection.meshEntities[0]);
        // Diagonal elements 0 and 10 carry the 0.55 scale and element 12 the same x position as
        // the half.
        EXPECT_FLOAT_EQ(instance.transform[0], 0.55f);
        EXPECT_FLOAT_EQ(instance.transform[10], 0.55f);
        EXPECT_FLOAT_EQ(instance.transform[12], position[0]);
        EXPECT_FLOAT_EQ(instance.material.dissolve, 0.75f);
        EXPECT_FLOAT_EQ(instance.material.specularExponent, 64.0f);
        // The fixture's model has a y extent of 4, so the collider is scaled to 4 * 0.55 = 2.2.
        EXPECT_FLOAT_EQ(collection.collider.extents[1], 4.0f * 0.55f);
        EXPECT_TRUE(registry.all_of<DRAW::GeometryData>(collection.meshEntities[0]));

        // Without erasing the packet and clearing the console, the second case would see the first
        // case's packet and spawn line.
        registry.ctx().erase<GAME::ActivePacket>();
        console.Clear();
    }
}

TEST_F(GameBoardTest, SpawnFailsWhenASpawnCellHoldsARestingPiece) {
    struct Case {
        std::vector<std::string> top;  // the two top rows of an 8-column board
        bool bothColumnsLine;
    };
    // A blocked spawn cell always fails, but the both-columns line appears only when columns 3 and
    // 4 are filled in both top rows, as in the last case.
    const Case cases[] = {
        {{"...r....", "........"}, false},
        {{"....b...", "........"}, false},
        {{"...rb...", "...y...."}, false},
        {{"...rb...", "...yg..."}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top[0] + "/" + c.top[1]);
        std::vector<std::string> rows = c.top;
        rows.resize(16, "........");
        GAME::Grid& grid = Board(rows);
        console.Clear();
        EXPECT_FALSE(SpawnNextPacket(registry, grid));
        EXPECT_FALSE(registry.ctx().contains<GAME::ActivePacket>());
        EXPECT_EQ(console.Contains("[Spawn] GAME OVER - Both spawn columns blocked"), c.bothColumnsLine);
        // With nothing falling, a last orphan scan runs before giving up (not when the top is full).
        EXPECT_EQ(console.Contains("[Orphan] Scanning for unsupported pieces..."), !c.bothColumnsLine);
        // Clearing the registry destroys the model's mesh entities too, so the model map is
        // emptied and DataPacket is added again for the next board.
        registry.clear();
        registry.ctx().get<UTIL::ModelManager>().models.clear();
        AddModel("DataPacket", 1);
    }
}

TEST_F(GameBoardTest, SpawnSkipsTheOrphanScanWhileSomethingFalls) {
    // The fourth text row is grid row 12, which the next lines mark as falling.
    std::vector<std::string> rows = {"...r....", "........", "........", ".......b"};
    rows.resize(16, "........");
    GAME::Grid& grid = Board(rows);
    // Any entity with FallingState counts as something falling, so spawn fails without the orphan
    // scan.
    registry.emplace<GAME::FallingState>(At(grid, 12, 7));
    EXPECT_FALSE(SpawnNextPacket(registry, grid));
    EXPECT_FALSE(console.Contains("[Orphan]"));
}

// A half that came to rest on another piece keeps its FallingState. Sitting in a spawn cell it
// must still block: were a new half created on its cell, the new packet's first fall step would
// empty that cell and the resting half would be left drawn but off the board for good.
TEST_F(GameBoardTest, ARestingHalfThatStillCarriesFallingStateBlocksTheSpawn) {
    // Row 15 column 4 is the right spawn cell on an 8-column board.
    std::vector<std::string> rows = {"....r...", "....r..."};
    rows.resize(16, "........");
    GAME::Grid& grid = Board(rows);
    const entt::entity resting = At(grid, 15, 4);
    registry.emplace<GAME::FallingState>(resting);
    // The count shows that a refused spawn creates no packet entities.
    const auto packetsBefore = registry.view<GAME::DataPacket>().size();

    EXPECT_FALSE(SpawnNextPacket(registry, grid));
    EXPECT_FALSE(registry.ctx().contains<GAME::ActivePacket>());
    EXPECT_EQ(registry.view<GAME::DataPacket>().size(), packetsBefore);
    EXPECT_EQ(grid.cells[15][4], resting);
    EXPECT_EQ(registry.get<GAME::GridCell>(resting).row, 15);

    // One row lower the same half leaves the spawn cell free: the packet appears above it and
    // comes to rest on it instead of passing through it.
    std::vector<std::string> lower = {"........", "....r...", "....r..."};
    // The top row is now empty, and the marked half sits at row 14 directly under the right spawn
    // cell.
    lower.resize(16, "........");
    GAME::Grid& next = Board(lower);
    const entt::entity belowSpawn = At(next, 14, 4);
    registry.emplace<GAME::FallingState>(belowSpawn);
    ASSERT_TRUE(SpawnNextPacket(registry, next));
    // The cell under the new right half holds the resting piece, so the packet cannot fall into
    // it.
    EXPECT_FALSE(CanPacketMoveDown(registry, next, registry.ctx().get<GAME::ActivePacket>()));
    EXPECT_EQ(next.cells[14][4], belowSpawn);
}

TEST_F(GameBoardTest, SpawnWithoutAnyModelReportsAndFails) {
    // With the model map empty, spawn has no mesh to copy and must stop before creating any packet
    // entity.
    registry.ctx().get<UTIL::ModelManager>().models.clear();
    GAME::Grid& grid = EmptyBoard(16, 8);
    EXPECT_FALSE(SpawnNextPacket(registry, grid));
    EXPECT_TRUE(console.Contains("[Spawn] ERROR - No source mesh!\n"));
    EXPECT_TRUE(registry.view<GAME::DataPacket>().empty());
}

TEST_F(GameBoardTest, SpawnFallsBackToTheVirusModelAndThenAnyModel) {
    RemoveModel("DataPacket");
    const entt::entity virusMesh = registry.ctx().get<UTIL::ModelManager>().models["Virus"].meshEntities[0];
    // 77 marks the Virus mesh, so the spawned half's mesh can be traced back to it.
    registry.get<DRAW::GeometryData>(virusMesh).indexCount = 77;
    GAME::Grid& grid = EmptyBoard(16, 8);
    ASSERT_TRUE(SpawnNextPacket(registry, grid));
    auto meshOf = [this](entt::entity half) { return registry.get<UTIL::MeshCollection>(half).meshEntities.at(0); };
    const auto& packet = registry.ctx().get<GAME::ActivePacket>();
    EXPECT_EQ(registry.get<DRAW::GeometryData>(meshOf(packet.leftHalf)).indexCount, 77u);

    RemoveModel("Virus");
    // A model named Crate serves as any model once both DataPacket and Virus are gone.
    AddModel("Crate", 1);
    registry.ctx().erase<GAME::ActivePacket>();
    ASSERT_TRUE(SpawnNextPacket(registry, grid));
    EXPECT_TRUE(registry.ctx().contains<GAME::ActivePacket>());
}

TEST_F(GameBoardTest, PacketFallTestIgnoresItsOwnCellsAndStaleIdentifiers) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    // Rows at or above grid.rows are left out of the grid, like a half that has not yet entered
    // the board.
    auto place = [&](int leftRow, int leftCol, int rightRow, int rightCol) {
        const entt::entity left = MakePiece(leftRow, leftCol, 'r');
        const entt::entity right = MakePiece(rightRow, rightCol, 'b');
        if (leftRow < grid.rows) grid.cells[leftRow][leftCol] = left;
        if (rightRow < grid.rows) grid.cells[rightRow][rightCol] = right;
        return GAME::ActivePacket{left, right, GAME::VERTICAL_UD};
    };
    // A half on row 0 is on the bottom row, so the packet cannot fall.
    EXPECT_FALSE(CanPacketMoveDown(registry, grid, place(0, 1, 1, 1)));
    // Rows 16 and 17 are above the top, and row 15 below them is empty.
    EXPECT_TRUE(CanPacketMoveDown(registry, grid, place(16, 3, 17, 3)));
    const auto vertical = place(6, 5, 7, 5);
    // The upper half's target cell, row 6, is its own partner's cell, which the check ignores; the
    // grid stays unchanged afterwards.
    EXPECT_TRUE(CanPacketMoveDown(registry, grid, vertical));
    EXPECT_EQ(grid.cells[6][5], vertical.leftHalf);
    EXPECT_EQ(grid.cells[7][5], vertical.rightHalf);

    // A destroyed identifier left in row 5 counts as empty.
    const entt::entity stale = registry.create();
    registry.destroy(stale);
    grid.cells[5][5] = stale;
    EXPECT_TRUE(CanPacketMoveDown(registry, grid, vertical));
    grid.cells[5][5] = MakePiece(5, 5, 'G');
    EXPECT_FALSE(CanPacketMoveDown(registry, grid, vertical));

    // A packet whose upper half is still above the top edge enters the grid one row at a time.
    const auto entering = place(15, 2, 16, 2);
    console.Clear();
    MovePacketDown(registry, grid, entering, 2.0f);
    EXPECT_EQ(grid.cells[14][2], entering.leftHalf);
    EXPECT_EQ(grid.cells[15][2], entering.rightHalf);
    EXPECT_EQ(registry.get<GAME::GridCell>(entering.rightHalf).row, 15);
    // Matrix element 14 follows the grid row through GridToWorld's third component.
    EXPECT_FLOAT_EQ(registry.get<GAME::Transform>(entering.rightHalf).matrix[14], GridToWorld(15, 2, 2.0f)[2]);
    EXPECT_EQ(console.LinesStartingWith("[Grid] SafeSetCell: Entity").size(), 2u);
}

}  // namespace
