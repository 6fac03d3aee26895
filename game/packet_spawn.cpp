/*
 * Creates the next falling packet in the two centre columns of the top row. SpawnNextPacket checks
 * the spawn cells and refuses when either is taken, reporting game over only when both columns are
 * filled two rows deep. Otherwise SpawnPacketPair takes the preview's colours and builds both
 * halves with CreatePacketHalf. The halves then get FallingState at the current fall speed and
 * become the ActivePacket in the registry context. Halves are not written into the grid here.
 */
#include "game/packet_spawn.h"

#include <iostream>

#include "components/DRAW.h"
#include "components/UTIL.h"
#include "game/game_settings.h"
#include "game/gravity.h"
#include "game/grid.h"
#include "game/next_piece_preview.h"
#include "game/packet_control.h"
#include "game/piece_appearance.h"

namespace {

// Halves draw their mesh at this scale, and their collider extents are scaled by the same factor
// so the box matches what is drawn.
constexpr float kPacketMeshScale = 0.55f;

// A spawn cell blocks when any live piece stands in it, falling or not: a new half created on
// top of a resting piece would push that piece out of the grid at the packet's first move or
// lock while it is still drawn, and it could never be matched again.
bool CellBlocksSpawn(entt::registry& registry, const GAME::Grid& grid, int32_t row, int32_t col) {
    // Cells outside the grid never block; with one column, mid - 1 is -1. A stale id of a
    // destroyed entity does not block either, because registry.valid rejects it.
    if (!IsInsideGrid(grid, row, col)) return false;
    const entt::entity held = grid.cells[row][col];
    return !IsEmptyCell(held) && registry.valid(held);
}

// Tries the DataPacket model, then Virus, then the first model with a mesh in the manager's
// iteration order; null when none has one, and spawning then fails.
entt::entity FindSourceMesh(entt::registry& registry) {
    if (const auto* model = FindModelWithMeshes(registry, "DataPacket")) return model->meshEntities.front();
    if (const auto* model = FindModelWithMeshes(registry, "Virus")) return model->meshEntities.front();
    if (auto* manager = registry.ctx().find<UTIL::ModelManager>()) {
        for (const auto& [name, model] : manager->models)
            if (!model.meshEntities.empty()) return model.meshEntities.front();
    }
    return entt::null;
}

}  // namespace

bool SpawnNextPacket(entt::registry& registry, GAME::Grid& grid) {
    // With 8 columns, mid is 4 and the halves go to columns 3 and 4; with 16 rows, top is row 15.
    const int32_t mid = grid.cols / 2;
    const int32_t top = grid.rows - 1;
    const bool leftSpawnBlocked = CellBlocksSpawn(registry, grid, top, mid - 1);
    const bool rightSpawnBlocked = CellBlocksSpawn(registry, grid, top, mid);
    // A column counts as full only when the row below the spawn cell is taken too. One blocked
    // spawn cell alone just skips this spawn.
    const bool leftColumnFull = leftSpawnBlocked && CellBlocksSpawn(registry, grid, top - 1, mid - 1);
    const bool rightColumnFull = rightSpawnBlocked && CellBlocksSpawn(registry, grid, top - 1, mid);

    if (leftColumnFull && rightColumnFull) {
        std::cout << "[Spawn] GAME OVER - Both spawn columns blocked\n";
        return false;
    }
    if (leftSpawnBlocked || rightSpawnBlocked) {
        // A last look for loose halves that could still fall out of the way.
        if (registry.view<GAME::FallingState>().empty()) MarkOrphanedPieces(registry, grid);
        return false;
    }

    const float speed = ComputeFallSpeed(registry);
    const auto [left, right] = SpawnPacketPair(registry, grid);
    // Only a missing source mesh gives nulls, and no entity is created then.
    if (left == entt::null || right == entt::null) return false;

    registry.emplace_or_replace<GAME::FallingState>(left, GAME::FallingState{0.0f, speed, false});
    registry.emplace_or_replace<GAME::FallingState>(right, GAME::FallingState{0.0f, speed, false});

    // Erased first because emplace on the context does not overwrite an existing value, so the old
    // packet would stay active.
    registry.ctx().erase<GAME::ActivePacket>();
    registry.ctx().emplace<GAME::ActivePacket>(GAME::ActivePacket{left, right, GAME::HORIZONTAL_LR});

    EnsurePacketControl(registry);
    return true;
}

std::pair<entt::entity, entt::entity> SpawnPacketPair(entt::registry& registry, GAME::Grid& grid) {
    const float cellSize = ReadCellSizeOrDefault(registry);
    const int32_t top = grid.rows - 1;
    std::cout << "\n[Spawn] Creating new piece at row " << top << " (grid rows: 0-" << top << ")\n";

    const entt::entity source = FindSourceMesh(registry);
    if (source == entt::null) {
        std::cout << "[Spawn] ERROR - No source mesh!\n";
        return {entt::null, entt::null};
    }

    int32_t leftColor = GAME::NONE;
    int32_t rightColor = GAME::NONE;
    ConsumePreview(registry, leftColor, rightColor);

    const int32_t mid = grid.cols / 2;
    const entt::entity left = CreatePacketHalf(registry, top, mid - 1, cellSize, source, leftColor);
    const entt::entity right = CreatePacketHalf(registry, top, mid, cellSize, source, rightColor);
    return {left, right};
}

// The GridCell flag starts false.
entt::entity CreatePacketHalf(entt::registry& registry, int32_t row, int32_t col, float cellSize,
                              entt::entity sourceMesh, int32_t color) {
    const auto position = GridToWorld(row, col, cellSize);
    const entt::entity half = registry.create();
    registry.emplace<GAME::DataPacket>(half);
    registry.emplace<GAME::PuzzleColor>(half, GAME::PuzzleColor{color});
    registry.emplace<GAME::GridCell>(half, GAME::GridCell{row, col, false});
    registry.emplace<GAME::Collidable>(half);
    registry.emplace<GAME::Transform>(half, PlacedTransform(position));
    registry.emplace<UTIL::MeshCollection>(half);
    // Without a source mesh the half still has every component, but its MeshCollection is empty.
    if (sourceMesh == entt::null) return half;

    const entt::entity mesh = CopyPieceMesh(registry, sourceMesh, kPacketMeshScale, position, color);
    auto& collection = registry.get<UTIL::MeshCollection>(half);
    collection.meshEntities.push_back(mesh);

    // break ends only the inner loop, so the scan continues over the other models, and the last
    // model listing sourceMesh sets the collider.
    if (auto* manager = registry.ctx().find<UTIL::ModelManager>()) {
        for (const auto& [name, model] : manager->models) {
            for (entt::entity listed : model.meshEntities) {
                if (listed != sourceMesh) continue;
                collection.collider = ScaledCollider(model.collider, kPacketMeshScale);
                break;
            }
        }
    }
    return half;
}
