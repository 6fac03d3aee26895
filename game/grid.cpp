/*
 * Keeps the one shared board, gameGrid, with the gravity flag and timer the game tick uses
 * alongside it, plus helpers to read, place, clear and locate cells. Cells are indexed [row][col],
 * with entt::null meaning empty. SafeSetCell keeps a piece's GridCell and the cell holding it in
 * step. DestroyGameGrid drops the board and resets the gravity state together.
 */
#include "game/grid.h"

#include <iostream>

std::unique_ptr<GAME::Grid> gameGrid;
bool gravityPending = false;
float gravityTimer = 0.0f;

namespace GAME {

// Outside the board this gives entt::null, the same value an empty cell holds, so callers cannot
// tell the two apart.
entt::entity Grid::GetCellEntity(int32_t row, int32_t col) const {
    if (row < 0 || row >= rows || col < 0 || col >= cols) return entt::null;
    return cells[row][col];
}

// An out-of-range position or a null or destroyed entity is logged and changes nothing; a piece
// without a GridCell is still placed.
void Grid::SafeSetCell(entt::registry& registry, int32_t row, int32_t col, entt::entity entity) {
    if (row < 0 || row >= rows || col < 0 || col >= cols) {
        std::cout << "[Grid] ERROR: SafeSetCell invalid position (" << row << "," << col << ")\n";
        return;
    }
    if (entity == entt::null) {
        std::cout << "[Grid] ERROR: SafeSetCell called with null entity at (" << row << "," << col << ")\n";
        return;
    }
    if (!registry.valid(entity)) {
        std::cout << "[Grid] ERROR: SafeSetCell called with invalid entity at (" << row << "," << col << ")\n";
        return;
    }
    const auto id = entt::to_integral(entity);
    if (auto* cell = registry.try_get<GridCell>(entity)) {
        const int32_t oldRow = cell->row;
        const int32_t oldCol = cell->col;
        // Only clear the old cell when it still names this very piece (all bits equal):
        // another piece may have moved in since.
        if (oldRow >= 0 && oldRow < rows && oldCol >= 0 && oldCol < cols &&
            entt::to_integral(cells[oldRow][oldCol]) == id) {
            cells[oldRow][oldCol] = entt::null;
            std::cout << "[Grid] SafeSetCell: Cleared old position (" << oldRow << "," << oldCol << ") for entity "
                      << id << "\n";
        }
        cell->row = row;
        cell->col = col;
    } else {
        std::cout << "[Grid] WARNING: SafeSetCell entity " << id << " has no GridCell component!\n";
    }
    // Whatever the target cell held is overwritten, and that piece's GridCell still names this
    // cell.
    cells[row][col] = entity;
    std::cout << "[Grid] SafeSetCell: Entity " << id << " now at (" << row << "," << col << ")\n";
}

}  // namespace GAME

GAME::Grid& CreateGameGrid(int32_t rows, int32_t cols) {
    auto grid = std::make_unique<GAME::Grid>();
    grid->rows = rows;
    grid->cols = cols;
    // A non-positive size gives an empty board rather than a failed allocation.
    grid->cells.assign(rows > 0 ? rows : 0, std::vector<entt::entity>(cols > 0 ? cols : 0, entt::entity{entt::null}));
    gameGrid = std::move(grid);
    return *gameGrid;
}

void DestroyGameGrid() {
    gameGrid.reset();
    gravityPending = false;
    gravityTimer = 0.0f;
}

std::array<float, 4> GridToWorld(int32_t row, int32_t col, float cellSize) {
    // With cellSize 2, col 0 gives x = 0 + 2 × -16.5 = -33 and row 0 gives z = -29; each further
    // row or column adds one cellSize.
    const float x = static_cast<float>(col) * cellSize + cellSize * -16.5f;
    const float z = static_cast<float>(row) * cellSize + cellSize * -14.5f;
    return {x, 1.0f, z, 1.55f};
}

bool IsInsideGrid(const GAME::Grid& grid, int32_t row, int32_t col) {
    return row >= 0 && row < grid.rows && col >= 0 && col < grid.cols;
}

void ClearCell(GAME::Grid& grid, int32_t row, int32_t col) {
    if (IsInsideGrid(grid, row, col)) grid.cells[row][col] = entt::null;
}
