/*
 * Moves and turns the active packet by lifting both halves out of the grid, testing the target
 * cells, and then either placing the halves there or putting the grid back exactly as it was.
 * ClearPacketCells records what each half's cell held, AreCellsFree judges the targets, and
 * RestorePacketCells undoes the clearing when they are blocked. PlaceHalves writes GridCell, grid
 * and Transform only on success. ShiftPacketHorizontally makes one such attempt and RotatePacket
 * makes up to four, each a fresh clear-test-restore cycle. Clearing must come before testing so
 * that the packet's own cells count as free.
 */
#include "game/packet_moves.h"

#include <iostream>

#include "game/grid.h"

namespace {

// False when either half is destroyed or lacks GridCell or Transform; the callers then read both
// components with get, which needs them present.
bool HalvesCanMove(entt::registry& registry, const GAME::ActivePacket& packet) {
    for (entt::entity half : {packet.leftHalf, packet.rightHalf}) {
        if (!registry.valid(half) || !registry.all_of<GAME::GridCell, GAME::Transform>(half)) return false;
    }
    return true;
}

// Writes the halves at their new positions: grid (rows on the board only), GridCell, world.
void PlaceHalves(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet, int32_t leftRow,
                 int32_t leftCol, int32_t rightRow, int32_t rightCol, float cellSize) {
    // GridCell is written for every row, including rows above the board, so a half that has not
    // yet entered the grid still records where it is.
    auto& leftCell = registry.get<GAME::GridCell>(packet.leftHalf);
    leftCell.row = leftRow;
    leftCell.col = leftCol;
    auto& rightCell = registry.get<GAME::GridCell>(packet.rightHalf);
    rightCell.row = rightRow;
    rightCell.col = rightCol;
    // AreCellsFree lets a row at or above grid.rows through, so these guards keep such rows out of
    // the cells array.
    if (leftRow >= 0 && leftRow < grid.rows) grid.SafeSetCell(registry, leftRow, leftCol, packet.leftHalf);
    if (rightRow >= 0 && rightRow < grid.rows) grid.SafeSetCell(registry, rightRow, rightCol, packet.rightHalf);
    SetTranslationToCell(registry.get<GAME::Transform>(packet.leftHalf).matrix, leftRow, leftCol, cellSize);
    // patch tells Transform observers about the change made in place through get.
    registry.patch<GAME::Transform>(packet.leftHalf);
    SetTranslationToCell(registry.get<GAME::Transform>(packet.rightHalf).matrix, rightRow, rightCol, cellSize);
    registry.patch<GAME::Transform>(packet.rightHalf);
}

// One quarter turn. The offsets cycle (1,0), (0,-1), (-1,0), (0,1), so four turns from
// HORIZONTAL_LR put the right half back where it started.
struct TurnStep {
    int32_t rowOffset, colOffset;  // of the right half from the left half after the turn
    // Orientation stored in the packet after a successful turn.
    int32_t next;
    const char* line;
};

// Indexed by the orientation before the turn.
const TurnStep kTurns[4] = {
    {1, 0, GAME::VERTICAL_UD, "[Rotate] Horizontal LR \u2192 Vertical UD (right goes UP)"},
    {0, -1, GAME::HORIZONTAL_RL, "[Rotate] Vertical UD \u2192 Horizontal RL (right goes LEFT)"},
    {-1, 0, GAME::VERTICAL_DU, "[Rotate] Horizontal RL \u2192 Vertical DU (right goes DOWN)"},
    {0, 1, GAME::HORIZONTAL_LR, "[Rotate] Vertical DU \u2192 Horizontal LR (right goes RIGHT)"},
};

// What every try of one rotation shares, so each kick only passes coordinates; packet is non-const
// because a success writes its orientation.
struct RotationAttempt {
    entt::registry& registry;
    GAME::Grid& grid;
    GAME::ActivePacket& packet;
    float cellSize;
    int32_t nextOrientation;
};

bool TryRotationPosition(const RotationAttempt& attempt, int32_t leftRow, int32_t leftCol, int32_t rightRow,
                         int32_t rightCol) {
    // On failure the restore leaves the board unchanged, so the next kick is tested against the
    // same grid as the first try.
    const PacketCells cleared =
        ClearPacketCells(attempt.registry, attempt.grid, attempt.packet.leftHalf, attempt.packet.rightHalf);
    if (!AreCellsFree(attempt.grid, leftRow, leftCol, rightRow, rightCol)) {
        RestorePacketCells(cleared);
        std::cout << "[Rotate] Position blocked: L(" << leftRow << "," << leftCol << ") R(" << rightRow << ","
                  << rightCol << ")\n";
        return false;
    }
    PlaceHalves(attempt.registry, attempt.grid, attempt.packet, leftRow, leftCol, rightRow, rightCol, attempt.cellSize);
    // Set only after placement, so a blocked rotation leaves the orientation untouched.
    attempt.packet.orientation = attempt.nextOrientation;
    std::cout << "[Rotate] SUCCESS at L(" << leftRow << "," << leftCol << ") R(" << rightRow << "," << rightCol
              << ")\n";
    return true;
}

}  // namespace

// The -999 defaults stay when a half is invalid or lacks GridCell; IsInsideGrid rejects them, that
// half's Cleared flag stays false, and RestorePacketCells skips it.
PacketCells ClearPacketCells(entt::registry& registry, GAME::Grid& grid, entt::entity left, entt::entity right) {
    PacketCells cleared;
    cleared.grid = &grid;
    if (registry.valid(left)) {
        if (const auto* cell = registry.try_get<GAME::GridCell>(left)) {
            cleared.leftRow = cell->row;
            cleared.leftCol = cell->col;
        }
    }
    if (registry.valid(right)) {
        if (const auto* cell = registry.try_get<GAME::GridCell>(right)) {
            cleared.rightRow = cell->row;
            cleared.rightCol = cell->col;
        }
    }
    if (IsInsideGrid(grid, cleared.leftRow, cleared.leftCol)) {
        // Saves whatever entity the cell held, which need not be the half itself.
        cleared.leftHeld = grid.cells[cleared.leftRow][cleared.leftCol];
        grid.cells[cleared.leftRow][cleared.leftCol] = entt::null;
        cleared.leftCleared = true;
    }
    if (IsInsideGrid(grid, cleared.rightRow, cleared.rightCol)) {
        cleared.rightHeld = grid.cells[cleared.rightRow][cleared.rightCol];
        grid.cells[cleared.rightRow][cleared.rightCol] = entt::null;
        cleared.rightCleared = true;
    }
    return cleared;
}

// Writes through the grid pointer saved by ClearPacketCells, so that grid must still exist.
void RestorePacketCells(const PacketCells& cleared) {
    // Reverse order, so that two halves recording the same cell leave it as it was.
    if (cleared.rightCleared) cleared.grid->cells[cleared.rightRow][cleared.rightCol] = cleared.rightHeld;
    if (cleared.leftCleared) cleared.grid->cells[cleared.leftRow][cleared.leftCol] = cleared.leftHeld;
}

bool AreCellsFree(const GAME::Grid& grid, int32_t row1, int32_t col1, int32_t row2, int32_t col2) {
    // Columns are checked first, so a position above the top edge still fails outside the columns.
    // With 16 rows, (16,3) is free when column 3 exists, but (-1,3) is never free, so nothing
    // passes below the floor.
    auto isFree = [&grid](int32_t row, int32_t col) {
        if (col < 0 || col >= grid.cols) return false;
        if (row >= grid.rows) return true;  // above the top edge
        if (row < 0) return false;
        return IsEmptyCell(grid.cells[row][col]);
    };
    return isFree(row1, col1) && isFree(row2, col2);
}

bool ShiftPacketHorizontally(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet,
                             int direction, float cellSize) {
    if (!HalvesCanMove(registry, packet)) return false;
    // Value copies; only the columns shift by direction, and the rows stay as they are.
    const auto left = registry.get<GAME::GridCell>(packet.leftHalf);
    const auto right = registry.get<GAME::GridCell>(packet.rightHalf);
    const int32_t leftCol = left.col + direction;
    const int32_t rightCol = right.col + direction;

    const PacketCells cleared = ClearPacketCells(registry, grid, packet.leftHalf, packet.rightHalf);
    if (!AreCellsFree(grid, left.row, leftCol, right.row, rightCol)) {
        RestorePacketCells(cleared);
        return false;
    }
    PlaceHalves(registry, grid, packet, left.row, leftCol, right.row, rightCol, cellSize);
    std::cout << "[Move] Horizontal shift " << (direction > 0 ? "RIGHT" : "LEFT") << " - L(" << left.row << ","
              << leftCol << ") R(" << right.row << "," << rightCol << ")\n";
    return true;
}

bool RotatePacket(entt::registry& registry, GAME::Grid& grid, GAME::ActivePacket& packet, float cellSize) {
    if (!HalvesCanMove(registry, packet)) return false;
    // An orientation outside 0..3 cannot come from the game; treat it as its value mod 4.
    const int32_t orientation = ((packet.orientation % 4) + 4) % 4;
    const TurnStep& turn = kTurns[orientation];
    std::cout << turn.line << "\n";

    // The left half is the pivot; the right half's old place is ignored and recomputed from the
    // table. For example, HORIZONTAL_LR with the left half at (5,3) gives R=6, C=3.
    const auto pivot = registry.get<GAME::GridCell>(packet.leftHalf);
    const int32_t r = pivot.row;
    const int32_t c = pivot.col;
    const int32_t R = r + turn.rowOffset;
    const int32_t C = c + turn.colOffset;
    const RotationAttempt attempt{registry, grid, packet, cellSize, turn.next};

    if (TryRotationPosition(attempt, r, c, R, C)) return true;
    std::cout << "[Rotate] Trying wall kicks...\n";
    // The kicks move both halves together, one column left, then one right.
    if (TryRotationPosition(attempt, r, c - 1, R, C - 1)) {
        std::cout << "[Rotate] Wall kick LEFT succeeded\n";
        return true;
    }
    if (TryRotationPosition(attempt, r, c + 1, R, C + 1)) {
        std::cout << "[Rotate] Wall kick RIGHT succeeded\n";
        return true;
    }
    // Skipped when the pivot is already on the top row; the right half may still land above the
    // top edge, which AreCellsFree allows.
    if (r + 1 < grid.rows && TryRotationPosition(attempt, r + 1, c, R + 1, C)) {
        std::cout << "[Rotate] Wall kick UP succeeded\n";
        return true;
    }
    std::cout << "[Rotate] All attempts failed - rotation blocked\n";
    return false;
}
