#pragma once
// The game board: the one grid of the running game and the mapping from cells to the world.

#include <array>
#include <cstdint>
#include <memory>

#include <entt/entt.hpp>

#include "components/GAME.h"

// The board of the running game; empty until the first tick of a game creates it.
extern std::unique_ptr<GAME::Grid> gameGrid;
// Gravity steps are due, and the time since the last one (seconds).
extern bool gravityPending;
extern float gravityTimer;

// Replaces the board with a fresh one of rows x cols empty cells and returns it.
GAME::Grid& CreateGameGrid(int32_t rows, int32_t cols);

// Frees the board (when there is one) and stops any pending gravity.
void DestroyGameGrid();

// The translation of cell (row, col) in the world; its last element is 1.55, which
// every piece's Transform carries in its fourth row.
std::array<float, 4> GridToWorld(int32_t row, int32_t col, float cellSize);

// True when (row, col) lies on the board.
bool IsInsideGrid(const GAME::Grid& grid, int32_t row, int32_t col);

// An empty cell is one whose index bits are all set, whatever its version bits.
inline bool IsEmptyCell(entt::entity held) { return held == entt::null; }

// Empties a cell without a word; positions off the board are ignored.
void ClearCell(GAME::Grid& grid, int32_t row, int32_t col);

// Puts the world position of (row, col) into the fourth row of a 4x4 row-major matrix
// (any 16-float array indexable by [], such as GAME::Transform::matrix).
template <class Matrix>
void SetTranslationToCell(Matrix& matrix, int32_t row, int32_t col, float cellSize) {
    const auto position = GridToWorld(row, col, cellSize);
    for (int i = 0; i < 4; ++i) matrix[12 + i] = position[i];
}
