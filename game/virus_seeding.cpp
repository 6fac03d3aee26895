/*
 * Fills a level's grid with its starting viruses and builds each virus entity. SeedViruses draws
 * random cells from the bottom rows with a fresh engine, skips cells that are taken or out of
 * range, and passes each free cell to CreateVirus with a random color from 0 to 3. CreateVirus
 * attaches the game components and a transform from the configured cell size, copies a template
 * model's meshes at half scale, and records the entity in its grid cell.
 */
#include "game/virus_seeding.h"

#include <iostream>
#include <random>

#include "components/DRAW.h"
#include "components/UTIL.h"
#include "game/engine_seeds.h"
#include "game/game_settings.h"
#include "game/grid.h"
#include "game/piece_appearance.h"

namespace {

// Rows of this zone at or above grid.rows are still drawn but always rejected: on a 6-row grid,
// draws of rows 6 to 9 (four in ten) are wasted.
constexpr int32_t kSpawnZoneTop = 9;  // viruses live in rows 0..9
constexpr int64_t kAttemptsPerVirus = 200;
constexpr float kVirusMeshScale = 0.5f;

}  // namespace

void SeedViruses(entt::registry& registry, GAME::Grid& grid, int32_t count) {
    std::cout << "\n========== VIRUS INITIALIZATION ==========\n";
    std::cout << "[Virus] Target: " << count << " viruses\n";
    std::cout << "[Virus] Grid: " << grid.rows << " rows x " << grid.cols << " cols\n";
    std::cout << "[Virus] Spawn zone: rows " << 0 << "-" << kSpawnZoneTop << " (BOTTOM 10 rows)\n";

    // A fresh engine per level: no sequence carries over from one board to the next.
    std::mt19937 engine{NextEngineSeed()};
    int32_t spawned = 0;
    int64_t attempts = 0;
    // Bounds the loop on a crowded grid; 8 viruses allow 1600 draws. A count of zero or less
    // allows no draws, so no viruses are placed.
    const int64_t limit = static_cast<int64_t>(count) * kAttemptsPerVirus;

    // With no columns the column range would be invalid, so nothing is drawn and the result
    // reports zero viruses.
    if (grid.cols > 0) {
        std::uniform_int_distribution<int32_t> rowDraw(0, kSpawnZoneTop);
        std::uniform_int_distribution<int32_t> colDraw(0, grid.cols - 1);
        std::uniform_int_distribution<int32_t> colorDraw(0, 3);
        while (spawned < count && attempts < limit) {
            ++attempts;
            const int32_t row = rowDraw(engine);
            const int32_t col = colDraw(engine);
            // A stale identifier in a cell counts as taken: only the null entity is free.
            if (row >= grid.rows || !IsEmptyCell(grid.cells[row][col])) continue;
            const int32_t color = colorDraw(engine);
            CreateVirus(registry, grid, row, col, color);
            ++spawned;
            std::cout << "[Virus] #" << spawned << " spawned at (" << row << "," << col << ") - " << ColorName(color)
                      << "\n";
        }
    }

    std::cout << "\n[Virus] RESULT: " << spawned << "/" << count << " viruses spawned in " << attempts << " attempts\n";
    if (spawned < count) std::cout << "[Virus] WARNING: Could not spawn all viruses (grid may be too small or full)\n";
}

entt::entity CreateVirus(entt::registry& registry, GAME::Grid& grid, int32_t row, int32_t col, int32_t color) {
    const entt::entity virus = registry.create();
    registry.emplace<GAME::Virus>(virus);
    registry.emplace<GAME::PuzzleColor>(virus, GAME::PuzzleColor{color});
    registry.emplace<GAME::GridCell>(virus, GAME::GridCell{row, col, true});
    registry.emplace<GAME::Collidable>(virus);

    const float cellSize = ReadConfigFloat(registry, "Grid", "cellSize");
    const auto position = GridToWorld(row, col, cellSize);
    registry.emplace<GAME::Transform>(virus, PlacedTransform(position));

    const UTIL::ModelEntry* model = FindModelWithMeshes(registry, "Virus");
    // Falls back to the player display model's meshes when no Virus model was loaded.
    if (model == nullptr) model = FindModelWithMeshes(registry, "PlayerModelDisplay");
    if (model == nullptr) {
        std::cout << "ERROR: No models available! Virus will be invisible.\n";
        // The entity still takes its cell, so the board logic sees the virus even though it has no
        // meshes.
        if (IsInsideGrid(grid, row, col)) grid.cells[row][col] = virus;
        return virus;
    }

    // Copy the model's list first: creating mesh entities must not disturb the table.
    const std::vector<entt::entity> sources = model->meshEntities;
    // The collision box shrinks by the same factor as the copied meshes.
    const UTIL::Collider collider = ScaledCollider(model->collider, kVirusMeshScale);
    registry.emplace<UTIL::MeshCollection>(virus);
    std::vector<entt::entity> meshes;
    for (entt::entity source : sources)
        meshes.push_back(CopyPieceMesh(registry, source, kVirusMeshScale, position, color));
    auto& collection = registry.get<UTIL::MeshCollection>(virus);
    collection.meshEntities = std::move(meshes);
    collection.collider = collider;

    // Coordinates outside the grid still produce an entity but leave the grid untouched;
    // SeedViruses only passes cells it has already checked.
    if (IsInsideGrid(grid, row, col)) grid.cells[row][col] = virus;
    return virus;
}
