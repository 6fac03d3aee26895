#pragma once
// The game grid.

// Frees the game grid if one exists.
void DestroyGameGrid();
