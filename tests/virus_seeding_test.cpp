/*
 * Checks virus seeding on the board fixture: SeedViruses' console report, its choice of distinct
 * free cells in the bottom rows, replay from a restarted seed, and giving up when the zone is
 * full. It also checks how CreateVirus builds the cell, transform, tinted mesh copies and
 * collider, or falls back when models are missing. The fixture's helpers parse the spawn and
 * RESULT lines so each test checks numbering and attempt counts.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "game/next_piece_preview.h"
#include "game/virus_seeding.h"
#include "support/game_board_fixture.h"

namespace {

class VirusSeedingTest : public gametest::GameBoardTest {
protected:
    struct Seeded {
        int row, col;
        std::string color;
    };
    // Parses the "[Virus] #n spawned at (row,col) - COLOUR" lines, checking their numbering.
    std::vector<Seeded> SpawnLines() {
        std::vector<Seeded> seeded;
        int expectedNumber = 1;
        for (const auto& text : console.LinesStartingWith("[Virus] #")) {
            int number = 0, row = -1, col = -1;
            char color[16] = {};
            const int fields =
                std::sscanf(text.c_str(), "[Virus] #%d spawned at (%d,%d) - %15s", &number, &row, &col, color);
            EXPECT_EQ(fields, 4) << text;
            EXPECT_EQ(number, expectedNumber++);
            // sscanf ignores trailing or reformatted text, so the line is rebuilt from the parsed
            // values and compared whole.
            EXPECT_EQ(text, "[Virus] #" + std::to_string(number) + " spawned at (" + std::to_string(row) + "," +
                                std::to_string(col) + ") - " + color);
            seeded.push_back({row, col, color});
        }
        return seeded;
    }
    // The attempts of the RESULT line after checking its fixed part.
    long ResultAttempts(int spawned, int target) {
        const auto lines = console.LinesStartingWith("[Virus] RESULT: ");
        EXPECT_EQ(lines.size(), 1u);
        // Returns -1 when the line is absent so the callers' comparisons fail instead of indexing
        // an empty vector; with several lines only the first is read.
        if (lines.empty()) return -1;
        const std::string head =
            "[Virus] RESULT: " + std::to_string(spawned) + "/" + std::to_string(target) + " viruses spawned in ";
        EXPECT_EQ(lines[0].rfind(head, 0), 0u) << lines[0];
        // stol reads the leading number and stops at " attempts".
        return std::stol(lines[0].substr(head.size()));
    }
    bool Warned() {
        return console.Contains("[Virus] WARNING: Could not spawn all viruses (grid may be too small or full)\n");
    }
};

// A 16-row board limits spawning to rows 0-9. The set catches a repeated cell, and each virus
// costs at least one attempt, so six viruses need at least six.
TEST_F(VirusSeedingTest, SeedsDistinctCellsInTheBottomTenRows) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    SeedViruses(registry, grid, 6);
    const auto lines = console.Lines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(
        std::vector<std::string>(lines.begin(), lines.begin() + 5),
        (std::vector<std::string>{"", "========== VIRUS INITIALIZATION ==========", "[Virus] Target: 6 viruses",
                                  "[Virus] Grid: 16 rows x 8 cols", "[Virus] Spawn zone: rows 0-9 (BOTTOM 10 rows)"}));
    const auto seeded = SpawnLines();
    ASSERT_EQ(seeded.size(), 6u);
    std::set<std::pair<int, int>> cells;
    for (const auto& s : seeded) {
        EXPECT_LE(s.row, 9);
        cells.insert({s.row, s.col});
        const entt::entity virus = grid.cells[s.row][s.col];
        ASSERT_TRUE(registry.valid(virus));
        EXPECT_TRUE(registry.all_of<GAME::Virus>(virus));
        EXPECT_STREQ(ColorName(registry.get<GAME::PuzzleColor>(virus).color), s.color.c_str());
    }
    EXPECT_EQ(cells.size(), 6u);
    EXPECT_EQ(registry.view<GAME::Virus>().size(), 6u);
    EXPECT_GE(ResultAttempts(6, 6), 6);
    EXPECT_FALSE(Warned());
}

// play clears the console and board, seeds 12 viruses and draws 16 packet colours. After
// seed.Restart the log text and colour string must match the first run exactly.
TEST_F(VirusSeedingTest, OneSeedReplaysTheVirusesAndThePacketColours) {
    auto play = [this] {
        console.Clear();
        DestroyGameGrid();
        SeedViruses(registry, EmptyBoard(16, 8), 12);
        std::string colours;
        for (int i = 0; i < 16; ++i) colours += std::to_string(RandomPieceColor());
        return console.Text() + colours;
    };
    const std::string first = play();
    seed.Restart();
    EXPECT_EQ(play(), first);
}

TEST_F(VirusSeedingTest, CountZeroTriesNothing) {
    GAME::Grid& grid = EmptyBoard(16, 8);
    SeedViruses(registry, grid, 0);
    EXPECT_EQ(console.Lines().size(), 7u);  // four opening lines (one blank before), blank, RESULT
    // A zero target makes zero attempts and counts as complete, so no warning.
    EXPECT_EQ(ResultAttempts(0, 0), 0);
    EXPECT_TRUE(console.Contains("\n[Virus] RESULT: 0/0 viruses spawned in 0 attempts\n"));
    EXPECT_FALSE(Warned());
    EXPECT_TRUE(registry.view<GAME::Virus>().empty());
}

// A 12x2 board holds 20 cells in rows 0-9, so 5 of the 25 viruses never fit. The attempts equal
// the full budget, 25 × 200 = 5000.
TEST_F(VirusSeedingTest, AFullZoneStopsAfterTwoHundredAttemptsPerVirusWithAWarning) {
    GAME::Grid& grid = EmptyBoard(12, 2);
    SeedViruses(registry, grid, 25);
    EXPECT_EQ(SpawnLines().size(), 20u);
    EXPECT_EQ(ResultAttempts(20, 25), 25 * 200);
    EXPECT_TRUE(Warned());
}

// Board's last string is grid row 0. All 48 cells minus 4 free leaves 44 packets, still 44 after
// seeding, so none was replaced.
TEST_F(VirusSeedingTest, ALowBoardKeepsVirusesOnItAndOccupiedCellsAreNeverReplaced) {
    std::vector<std::string> rows(6, "bbbbbbbb");
    rows[5] = "b.b.b.b.";  // the bottom row has four free cells
    GAME::Grid& grid = Board(rows);
    SeedViruses(registry, grid, 4);
    const auto seeded = SpawnLines();
    ASSERT_EQ(seeded.size(), 4u);
    for (const auto& s : seeded) {
        EXPECT_EQ(s.row, 0);
        EXPECT_EQ(s.col % 2, 1);
    }
    EXPECT_EQ(registry.view<GAME::DataPacket>().size(), 44u);
}

// The virus's own transform keeps scale 1 at GridToWorld(4, 5, 2.0). Each of the model's two
// meshes gets an instance scaled 0.5, and YELLOW sets diffuse to (1, 1, 0). The other material
// fields, the second mesh's index start and the collider come from what AddModel set up.
TEST_F(VirusSeedingTest, AVirusCopiesEveryMeshOfTheModelTintedAndHalfSize) {
    AddModel("Virus", 2);
    GAME::Grid& grid = EmptyBoard(16, 8);
    const entt::entity virus = CreateVirus(registry, grid, 4, 5, GAME::YELLOW);
    EXPECT_EQ(grid.cells[4][5], virus);
    const auto& cell = registry.get<GAME::GridCell>(virus);
    EXPECT_EQ(cell.row, 4);
    EXPECT_EQ(cell.col, 5);
    EXPECT_TRUE(cell.isVirus);
    EXPECT_TRUE(registry.all_of<GAME::Collidable>(virus));
    const auto position = GridToWorld(4, 5, 2.0f);
    const auto& matrix = registry.get<GAME::Transform>(virus).matrix;
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(matrix[12 + i], position[i]);
    EXPECT_FLOAT_EQ(matrix[0], 1.0f);

    const auto& collection = registry.get<UTIL::MeshCollection>(virus);
    ASSERT_EQ(collection.meshEntities.size(), 2u);
    for (entt::entity mesh : collection.meshEntities) {
        const auto& instance = registry.get<DRAW::GPUInstance>(mesh);
        EXPECT_FLOAT_EQ(instance.transform[5], 0.5f);
        EXPECT_FLOAT_EQ(instance.transform[1], 0.0f);
        EXPECT_FLOAT_EQ(instance.transform[13], position[1]);
        EXPECT_FLOAT_EQ(instance.material.diffuse.x, 1.0f);
        EXPECT_FLOAT_EQ(instance.material.diffuse.y, 1.0f);
        EXPECT_FLOAT_EQ(instance.material.diffuse.z, 0.0f);
        EXPECT_FLOAT_EQ(instance.material.emissive.x, 0.4f);
        EXPECT_FLOAT_EQ(instance.material.ambient.y, 0.1f);
        EXPECT_FLOAT_EQ(instance.material.specular.z, 0.5f);
        EXPECT_FLOAT_EQ(instance.material.sharpness, 9.0f) << "untinted fields are kept";
        EXPECT_EQ(instance.material.illuminationModel, 2u);
    }
    EXPECT_EQ(registry.get<DRAW::GeometryData>(collection.meshEntities[1]).indexStart, 10u);
    EXPECT_FLOAT_EQ(collection.collider.extents[0], 1.0f);
    EXPECT_FLOAT_EQ(collection.collider.extents[2], 3.0f);
    EXPECT_FLOAT_EQ(collection.collider.center[1], 2.0f);
}

TEST_F(VirusSeedingTest, WithoutAVirusModelTheDisplayModelOrNothingDrawsIt) {
    RemoveModel("Virus");
    AddModel("PlayerModelDisplay", 3);
    GAME::Grid& grid = EmptyBoard(16, 8);
    const entt::entity shown = CreateVirus(registry, grid, 0, 0, GAME::RED);
    EXPECT_EQ(registry.get<UTIL::MeshCollection>(shown).meshEntities.size(), 3u);

    RemoveModel("PlayerModelDisplay");
    console.Clear();
    // With neither model, the virus still takes its grid cell and Virus tag but gets no
    // MeshCollection, and one error line is printed.
    const entt::entity invisible = CreateVirus(registry, grid, 1, 0, GAME::BLUE);
    EXPECT_EQ(console.Text(), "ERROR: No models available! Virus will be invisible.\n");
    EXPECT_FALSE(registry.all_of<UTIL::MeshCollection>(invisible));
    EXPECT_EQ(grid.cells[1][0], invisible);
    EXPECT_TRUE(registry.all_of<GAME::Virus>(invisible));
}

TEST_F(VirusSeedingTest, TheCellSizeIsRequired) {
    // This config gives rows and cols but no cell size, and CreateVirus throws std::out_of_range.
    UseConfig("[Grid]\nrows=16\ncols=8\n");
    GAME::Grid& grid = EmptyBoard(16, 8);
    EXPECT_THROW(CreateVirus(registry, grid, 0, 0, GAME::RED), std::out_of_range);
}

}  // namespace
