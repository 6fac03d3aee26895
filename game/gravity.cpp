#include "game/gravity.h"

#include <iostream>
#include <unordered_set>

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

bool Handled(const HandledSet& handled, entt::entity entity) {
    return handled.count(entt::to_integral(entity)) != 0;
}
void MarkHandled(HandledSet& handled, entt::entity entity) { handled.insert(entt::to_integral(entity)); }

bool Holds(entt::entity cell, entt::entity entity) {
    return entt::to_integral(cell) == entt::to_integral(entity);
}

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

}  // namespace

void MarkOrphanedPieces(entt::registry& registry, GAME::Grid& grid) {
    std::cout << "\n[Orphan] Scanning for unsupported pieces...\n";
    const ActiveHalves active(registry);
    const float speed = ComputeFallSpeed(registry);
    const GAME::FallingState falling{0.0f, speed, false};
    int count = 0;
    HandledSet handled;

    if (grid.rows >= 2) {
        for (int32_t row = 1; row < grid.rows; ++row) {
            for (int32_t col = 0; col < grid.cols; ++col) {
                const entt::entity piece = grid.cells[row][col];
                if (IsEmptyCell(piece) || !registry.valid(piece) || Handled(handled, piece)) continue;
                if (registry.all_of<GAME::Virus>(piece) || active.Contains(piece) ||
                    registry.all_of<GAME::FallingState>(piece) || !registry.all_of<GAME::DataPacket>(piece))
                    continue;

                const bool supported = IsSupportingPiece(registry, grid.cells[row - 1][col]);
                const auto* pair = registry.try_get<GAME::ConnectedPair>(piece);
                const entt::entity partner = pair != nullptr ? pair->partner : entt::entity{entt::null};
                if (partner == entt::null || !registry.valid(partner)) {
                    MarkHandled(handled, piece);
                    if (!supported) {
                        registry.emplace_or_replace<GAME::FallingState>(piece, falling);
                        ++count;
                    }
                    continue;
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
        }
    }
    StopFallingInBottomRow(registry, grid, active);
    std::cout << "[Orphan] Marked " << count << " pieces for falling\n";
}

bool ApplyGravityStep(entt::registry& registry, GAME::Grid& grid, float cellSize) {
    const ActiveHalves active(registry);
    bool moved = false;
    HandledSet handled;

    if (grid.rows >= 2) {
        for (int32_t row = 1; row < grid.rows; ++row) {
            for (int32_t col = 0; col < grid.cols; ++col) {
                const entt::entity piece = grid.cells[row][col];
                if (IsEmptyCell(piece) || !registry.valid(piece) || Handled(handled, piece)) continue;
                if (registry.all_of<GAME::Virus>(piece) || active.Contains(piece) ||
                    !registry.all_of<GAME::FallingState>(piece))
                    continue;
                MarkHandled(handled, piece);

                entt::entity partner = entt::null;
                if (const auto* pair = registry.try_get<GAME::ConnectedPair>(piece)) {
                    if (pair->partner != entt::null && registry.valid(pair->partner)) {
                        partner = pair->partner;
                        MarkHandled(handled, partner);
                    }
                }

                const bool canFall = CellLetsThrough(registry, grid.cells[row - 1][col], partner);
                bool partnerCanFollow = true;
                const GAME::GridCell* partnerCell =
                    partner == entt::null ? nullptr : registry.try_get<GAME::GridCell>(partner);
                if (partnerCell != nullptr) {
                    if (partnerCell->row <= 0) {
                        partnerCanFollow = false;
                    } else if (IsInsideGrid(grid, partnerCell->row - 1, partnerCell->col)) {
                        partnerCanFollow = CellLetsThrough(
                            registry, grid.cells[partnerCell->row - 1][partnerCell->col], piece);
                    }
                }

                if (!canFall || !partnerCanFollow || !registry.all_of<GAME::GridCell, GAME::Transform>(piece))
                    continue;
                const bool partnerMoves = partnerCell != nullptr && registry.all_of<GAME::Transform>(partner) &&
                                          partnerCell->row > 0;
                const auto& pieceCell = registry.get<GAME::GridCell>(piece);
                // A partner standing right under the piece goes first, or the piece would land
                // on the partner's cell and the partner's move would then empty it.
                const bool partnerBelow = partnerMoves && partnerCell->col == pieceCell.col &&
                                          partnerCell->row == pieceCell.row - 1;
                if (partnerBelow) MovePieceDown(registry, grid, partner, cellSize);
                MovePieceDown(registry, grid, piece, cellSize);
                moved = true;
                if (partnerMoves && !partnerBelow) MovePieceDown(registry, grid, partner, cellSize);
            }
        }
    }
    StopFallingInBottomRow(registry, grid, active);
    return moved;
}
