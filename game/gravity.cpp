#include "game/gravity.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>
#include <vector>

#include "game/grid.h"
#include "game/packet_control.h"

namespace {

struct ActiveHalves {
    entt::entity left = entt::null;
    entt::entity right = entt::null;

    explicit ActiveHalves(entt::registry& registry) {
        if (const auto* packet = registry.ctx().find<GAME::ActivePacket>()) {
            left = packet->leftHalf;
            right = packet->rightHalf;
        }
    }
    bool Contains(entt::entity entity) const {
        const auto id = entt::to_integral(entity);
        return (left != entt::null && entt::to_integral(left) == id) ||
               (right != entt::null && entt::to_integral(right) == id);
    }
};

using HandledSet = std::unordered_set<std::uint32_t>;

bool Handled(const HandledSet& handled, entt::entity entity) { return handled.count(entt::to_integral(entity)) != 0; }
void MarkHandled(HandledSet& handled, entt::entity entity) { handled.insert(entt::to_integral(entity)); }

bool Holds(entt::entity cell, entt::entity entity) { return entt::to_integral(cell) == entt::to_integral(entity); }

// A resting piece holds up what stands on it; a falling or matched one does not.
bool IsSupportingPiece(entt::registry& registry, entt::entity entity) {
    return !IsEmptyCell(entity) && registry.valid(entity) &&
           !registry.any_of<GAME::FallingState, GAME::ToDestroy>(entity);
}

// A cell a falling piece may drop into: empty, stale, or taken by its own partner.
bool CellLetsThrough(entt::registry& registry, entt::entity held, entt::entity partner) {
    if (IsEmptyCell(held) || !registry.valid(held)) return true;
    return partner != entt::null && Holds(held, partner);
}

void StopFallingInBottomRow(entt::registry& registry, GAME::Grid& grid, const ActiveHalves& active) {
    if (grid.rows < 1) return;
    for (int32_t col = 0; col < grid.cols; ++col) {
        const entt::entity held = grid.cells[0][col];
        if (IsEmptyCell(held) || !registry.valid(held) || active.Contains(held)) continue;
        registry.remove<GAME::FallingState>(held);
    }
}

void MovePieceDown(entt::registry& registry, GAME::Grid& grid, entt::entity piece, float cellSize) {
    auto& cell = registry.get<GAME::GridCell>(piece);
    ClearCell(grid, cell.row, cell.col);
    cell.row -= 1;
    const int32_t row = cell.row;
    const int32_t col = cell.col;
    grid.SafeSetCell(registry, row, col, piece);
    SetTranslationToCell(registry.get<GAME::Transform>(piece).matrix, row, col, cellSize);
    registry.patch<GAME::Transform>(piece);
}

// A packet half may stand above the top edge (the upper half of a vertical packet that locked
// in the top row); no cell holds it, so the scans find it by its own record. Bottom row first,
// then column by column, like the grid's own rows.
std::vector<entt::entity> HalvesAboveTheGrid(entt::registry& registry, const GAME::Grid& grid) {
    std::vector<entt::entity> halves;
    for (entt::entity half : registry.view<GAME::DataPacket, GAME::GridCell>()) {
        const auto& cell = registry.get<GAME::GridCell>(half);
        if (cell.row >= grid.rows && cell.col >= 0 && cell.col < grid.cols) halves.push_back(half);
    }
    std::sort(halves.begin(), halves.end(), [&registry](entt::entity a, entt::entity b) {
        const auto& first = registry.get<GAME::GridCell>(a);
        const auto& second = registry.get<GAME::GridCell>(b);
        return first.row != second.row ? first.row < second.row : first.col < second.col;
    });
    return halves;
}

// What stands right under (row, col): the cell's occupant inside the grid, a half above the
// top edge at that position, or nothing.
entt::entity PieceBelow(entt::registry& registry, const GAME::Grid& grid, int32_t row, int32_t col) {
    if (IsInsideGrid(grid, row - 1, col)) return grid.cells[row - 1][col];
    if (row - 1 < grid.rows) return entt::null;
    for (entt::entity half : HalvesAboveTheGrid(registry, grid)) {
        const auto& cell = registry.get<GAME::GridCell>(half);
        if (cell.row == row - 1 && cell.col == col) return half;
    }
    return entt::null;
}

// One pass of the orphan scan: the pieces it has judged and how many it marked.
struct OrphanScan {
    entt::registry& registry;
    GAME::Grid& grid;
    ActiveHalves active;
    GAME::FallingState falling;
    HandledSet handled;
    int count = 0;

    void Judge(entt::entity piece, int32_t row, int32_t col) {
        if (IsEmptyCell(piece) || !registry.valid(piece) || Handled(handled, piece)) return;
        if (registry.all_of<GAME::Virus>(piece) || active.Contains(piece) ||
            registry.all_of<GAME::FallingState>(piece) || !registry.all_of<GAME::DataPacket>(piece))
            return;

        const bool supported = IsSupportingPiece(registry, PieceBelow(registry, grid, row, col));
        const auto* pair = registry.try_get<GAME::ConnectedPair>(piece);
        const entt::entity partner = pair != nullptr ? pair->partner : entt::entity{entt::null};
        if (partner == entt::null || !registry.valid(partner)) {
            MarkHandled(handled, piece);
            if (!supported) {
                registry.emplace_or_replace<GAME::FallingState>(piece, falling);
                ++count;
            }
            return;
        }

        bool partnerSupported = false;
        if (const auto* partnerCell = registry.try_get<GAME::GridCell>(partner)) {
            if (partnerCell->row == 0) {
                partnerSupported = true;
            } else if (IsInsideGrid(grid, partnerCell->row - 1, partnerCell->col)) {
                const entt::entity below = grid.cells[partnerCell->row - 1][partnerCell->col];
                partnerSupported = IsSupportingPiece(registry, below) && !Holds(below, piece);
            }
        } else {
            partnerSupported = true;
        }
        MarkHandled(handled, piece);
        MarkHandled(handled, partner);
        if (!supported && !partnerSupported) {
            registry.emplace_or_replace<GAME::FallingState>(piece, falling);
            registry.emplace_or_replace<GAME::FallingState>(partner, falling);
            count += 2;
        }
    }
};

// One gravity step: the pieces it has handled and whether any of them moved.
struct GravityStep {
    entt::registry& registry;
    GAME::Grid& grid;
    float cellSize;
    ActiveHalves active;
    HandledSet handled;
    bool moved = false;

    void Step(entt::entity piece, int32_t row, int32_t col) {
        if (IsEmptyCell(piece) || !registry.valid(piece) || Handled(handled, piece)) return;
        if (registry.all_of<GAME::Virus>(piece) || active.Contains(piece) ||
            !registry.all_of<GAME::FallingState>(piece))
            return;
        MarkHandled(handled, piece);

        entt::entity partner = entt::null;
        if (const auto* pair = registry.try_get<GAME::ConnectedPair>(piece)) {
            if (pair->partner != entt::null && registry.valid(pair->partner)) {
                partner = pair->partner;
                MarkHandled(handled, partner);
            }
        }

        const bool canFall = CellLetsThrough(registry, PieceBelow(registry, grid, row, col), partner);
        bool partnerCanFollow = true;
        const GAME::GridCell* partnerCell = partner == entt::null ? nullptr : registry.try_get<GAME::GridCell>(partner);
        if (partnerCell != nullptr) {
            if (partnerCell->row <= 0) {
                partnerCanFollow = false;
            } else if (IsInsideGrid(grid, partnerCell->row - 1, partnerCell->col)) {
                partnerCanFollow = CellLetsThrough(registry, grid.cells[partnerCell->row - 1][partnerCell->col], piece);
            }
        }

        if (!canFall || !partnerCanFollow || !registry.all_of<GAME::GridCell, GAME::Transform>(piece)) return;
        const bool partnerMoves =
            partnerCell != nullptr && registry.all_of<GAME::Transform>(partner) && partnerCell->row > 0;
        const auto& pieceCell = registry.get<GAME::GridCell>(piece);
        // A partner standing right under the piece goes first, or the piece would land on the
        // partner's cell and the partner's move would then empty it.
        const bool partnerBelow =
            partnerMoves && partnerCell->col == pieceCell.col && partnerCell->row == pieceCell.row - 1;
        if (partnerBelow) MovePieceDown(registry, grid, partner, cellSize);
        MovePieceDown(registry, grid, piece, cellSize);
        moved = true;
        if (partnerMoves && !partnerBelow) MovePieceDown(registry, grid, partner, cellSize);
    }
};

}  // namespace

void MarkOrphanedPieces(entt::registry& registry, GAME::Grid& grid) {
    std::cout << "\n[Orphan] Scanning for unsupported pieces...\n";
    OrphanScan scan{registry, grid, ActiveHalves(registry), {0.0f, ComputeFallSpeed(registry), false}, {}};

    if (grid.rows >= 2) {
        for (int32_t row = 1; row < grid.rows; ++row) {
            for (int32_t col = 0; col < grid.cols; ++col) scan.Judge(grid.cells[row][col], row, col);
        }
    }
    for (entt::entity half : HalvesAboveTheGrid(registry, grid)) {
        const auto cell = registry.get<GAME::GridCell>(half);
        scan.Judge(half, cell.row, cell.col);
    }
    StopFallingInBottomRow(registry, grid, scan.active);
    std::cout << "[Orphan] Marked " << scan.count << " pieces for falling\n";
}

bool ApplyGravityStep(entt::registry& registry, GAME::Grid& grid, float cellSize) {
    GravityStep step{registry, grid, cellSize, ActiveHalves(registry), {}};

    if (grid.rows >= 2) {
        for (int32_t row = 1; row < grid.rows; ++row) {
            for (int32_t col = 0; col < grid.cols; ++col) step.Step(grid.cells[row][col], row, col);
        }
    }
    // Halves above the top edge come last: they can only move into the top row, which the
    // scan has already passed, so each still moves at most one row per step.
    for (entt::entity half : HalvesAboveTheGrid(registry, grid)) {
        const auto cell = registry.get<GAME::GridCell>(half);
        step.Step(half, cell.row, cell.col);
    }
    StopFallingInBottomRow(registry, grid, step.active);
    return step.moved;
}
