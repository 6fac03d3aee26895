/*
 * Finds runs of four or more pieces of one colour along rows and down columns, and turns them into
 * a list for destruction. MatchDetector tries every start position with CollectRun, which adds to
 * one shared set ordered by identifier, so a piece that lies in both a row run and a column run is
 * listed once. MarkForDestruction then takes that result, empties each piece's cell, unlinks
 * packet partners and tags the piece with ToDestroy for a later pass to remove.
 */
#include "game/matching.h"

#include <iostream>
#include <set>

#include "game/grid.h"

namespace {

// Orders entities by their whole 32-bit identifier, as an unsigned number.
struct ByIdentifier {
    // Compares the raw integral values, which gives the set a strict ordering without any other
    // knowledge of entities.
    bool operator()(entt::entity a, entt::entity b) const { return entt::to_integral(a) < entt::to_integral(b); }
};
using EntitySet = std::set<entt::entity, ByIdentifier>;

// Looks along one line of cells from a start cell; `cellAt(step)` gives the cell `step` places on.
template <class CellAt>
void CollectRun(entt::registry& registry, int32_t lineLength, int32_t start, CellAt cellAt, EntitySet& matched) {
    // Adds nothing unless the start and the next three cells share a colour, then extends until
    // the colour breaks: colours R R R R R B from start 0 add cells 0 to 4, and start 1 finds the
    // same run again, which the set absorbs.
    const entt::entity first = cellAt(start);
    if (!HasPieceColor(registry, first)) return;
    const int32_t color = PieceColorOf(registry, first);
    // A piece whose colour equals NONE never starts a run, even when its neighbours are also NONE.
    if (color == GAME::NONE) return;
    for (int32_t i = 1; i < 4; ++i) {
        const entt::entity next = cellAt(start + i);
        if (!HasPieceColor(registry, next) || PieceColorOf(registry, next) != color) return;
    }
    for (int32_t i = 0; i < 4; ++i) matched.insert(cellAt(start + i));
    for (int32_t i = start + 4; i < lineLength; ++i) {
        const entt::entity next = cellAt(i);
        if (!HasPieceColor(registry, next) || PieceColorOf(registry, next) != color) break;
        matched.insert(next);
    }
}

}  // namespace

bool HasPieceColor(entt::registry& registry, entt::entity entity) {
    return registry.valid(entity) && registry.all_of<GAME::PuzzleColor>(entity);
}

int32_t PieceColorOf(entt::registry& registry, entt::entity entity) {
    return HasPieceColor(registry, entity) ? registry.get<GAME::PuzzleColor>(entity).color
                                           : static_cast<int32_t>(GAME::NONE);
}

GAME::MatchResult MatchDetector(entt::registry& registry, const GAME::Grid& grid) {
    EntitySet matched;
    // A board narrower than four columns cannot hold a horizontal run, and the bound col <= cols -
    // 4 keeps cellAt(start + 3) on the board.
    if (grid.cols >= 4) {
        for (int32_t row = 0; row < grid.rows; ++row) {
            auto cellAt = [&grid, row](int32_t col) { return grid.GetCellEntity(row, col); };
            for (int32_t col = 0; col <= grid.cols - 4; ++col) CollectRun(registry, grid.cols, col, cellAt, matched);
        }
    }
    if (grid.rows >= 4) {
        for (int32_t col = 0; col < grid.cols; ++col) {
            auto cellAt = [&grid, col](int32_t row) { return grid.GetCellEntity(row, col); };
            for (int32_t row = 0; row <= grid.rows - 4; ++row) CollectRun(registry, grid.rows, row, cellAt, matched);
        }
    }

    GAME::MatchResult result;
    // Entities come out in identifier order, not in board order.
    result.entities.assign(matched.begin(), matched.end());
    for (entt::entity entity : result.entities) {
        // Counted by component, so an entity carrying both Virus and DataPacket would add to both
        // counts.
        if (registry.all_of<GAME::Virus>(entity)) ++result.virusCount;
        if (registry.all_of<GAME::DataPacket>(entity)) ++result.packetCount;
    }
    if (!result.entities.empty()) {
        std::cout << "[MatchDetector] Found " << result.entities.size() << " matches (" << result.virusCount
                  << " viruses)\n";
    }
    return result;
}

void MarkForDestruction(entt::registry& registry, const GAME::MatchResult& result, GAME::Grid& grid) {
    std::cout << "\n[Destroy] Marking " << result.entities.size() << " entities...\n";
    for (entt::entity entity : result.entities) {
        // Stale entities in the list are skipped without touching the board.
        if (!registry.valid(entity)) continue;
        if (const auto* cell = registry.try_get<GAME::GridCell>(entity)) {
            const char* kind = registry.all_of<GAME::Virus>(entity) ? "VIRUS" : "PACKET";
            std::cout << "  [Destroy] " << kind << " at (" << cell->row << "," << cell->col << ")\n";
            ClearCell(grid, cell->row, cell->col);
        }
        // Both sides of the link lose ConnectedPair, so the partner no longer names a piece that
        // is about to be destroyed.
        if (const auto* pair = registry.try_get<GAME::ConnectedPair>(entity)) {
            const entt::entity partner = pair->partner;
            if (partner != entt::null && registry.valid(partner) && registry.all_of<GAME::ConnectedPair>(partner)) {
                registry.remove<GAME::ConnectedPair>(partner);
                std::cout << "  [Destroy] Breaking connection\n";
            }
            registry.remove<GAME::ConnectedPair>(entity);
        }
        // emplace_or_replace lets a piece that was already tagged be marked again without error.
        registry.emplace_or_replace<GAME::ToDestroy>(entity);
    }
    std::cout << "[Destroy] All matched pieces marked for destruction\n";
}
