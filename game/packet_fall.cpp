/*
 * Tests and performs a one-row drop of the falling packet's two halves. CanPacketMoveDown looks at
 * the board as it stands: it briefly lifts the halves out of their own cells, checks the cell
 * below each half, and puts them back. MovePacketDown empties both cells, lowers both GridCells by
 * one row, writes the halves that are now on the board back into their cells, and moves their
 * Transforms to match.
 */
#include "game/packet_fall.h"

#include "game/grid.h"

bool CanPacketMoveDown(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet) {
    const entt::entity halves[2] = {packet.leftHalf, packet.rightHalf};
    GAME::GridCell positions[2];
    for (int i = 0; i < 2; ++i) {
        if (!registry.valid(halves[i])) return false;
        auto* cell = registry.try_get<GAME::GridCell>(halves[i]);
        if (cell == nullptr) return false;
        positions[i] = *cell;
    }
    for (const auto& position : positions)
        if (position.row - 1 < 0) return false;
    // While both halves are still above the top row, nothing on the board can block them.
    if (positions[0].row >= grid.rows && positions[1].row >= grid.rows) return true;

    // Lift the packet out of its own cells so a vertical packet is not blocked by itself.
    bool lifted[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        const auto& p = positions[i];
        if (IsInsideGrid(grid, p.row, p.col) &&
            entt::to_integral(grid.cells[p.row][p.col]) == entt::to_integral(halves[i])) {
            grid.cells[p.row][p.col] = entt::null;
            lifted[i] = true;
        }
    }
    bool blocked = false;
    for (const auto& p : positions) {
        // Target cells off the board do not count as blocked.
        if (!IsInsideGrid(grid, p.row - 1, p.col)) continue;
        const entt::entity below = grid.cells[p.row - 1][p.col];
        // A stale identifier left in a cell does not hold the packet up.
        if (!IsEmptyCell(below) && registry.valid(below)) blocked = true;
    }
    for (int i = 0; i < 2; ++i)
        if (lifted[i]) grid.cells[positions[i].row][positions[i].col] = halves[i];
    return !blocked;
}

void MovePacketDown(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet, float cellSize) {
    const entt::entity halves[2] = {packet.leftHalf, packet.rightHalf};
    for (entt::entity half : halves) {
        if (!registry.valid(half) || !registry.all_of<GAME::Transform, GAME::GridCell>(half)) return;
    }
    for (entt::entity half : halves) {
        const auto& cell = registry.get<GAME::GridCell>(half);
        ClearCell(grid, cell.row, cell.col);
    }
    // Both cells are cleared before either is set, so that for a vertical packet the upper half's
    // new cell, which is the lower half's old one, is not emptied after being filled.
    for (entt::entity half : halves) registry.get<GAME::GridCell>(half).row -= 1;
    for (entt::entity half : halves) {
        const auto cell = registry.get<GAME::GridCell>(half);
        // A half at or above grid.rows stays off the board until a later drop brings it in.
        if (cell.row >= 0 && cell.row < grid.rows) grid.SafeSetCell(registry, cell.row, cell.col, half);
    }
    for (entt::entity half : halves) {
        const auto cell = registry.get<GAME::GridCell>(half);
        SetTranslationToCell(registry.get<GAME::Transform>(half).matrix, cell.row, cell.col, cellSize);
        registry.patch<GAME::Transform>(half);
    }
}
