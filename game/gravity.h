#pragma once
// Loose packet halves after a clear: finding the unsupported ones and letting them fall.

#include <entt/entt.hpp>

#include "components/GAME.h"

// Gives every packet half that has lost its support a FallingState. A landed pair falls only
// when neither half is held up; viruses and the active packet are never marked.
void MarkOrphanedPieces(entt::registry& registry, GAME::Grid& grid);

// Moves every falling half (and its partner) one row down where the way is free; pieces in the
// bottom row stop falling. True when anything moved.
bool ApplyGravityStep(entt::registry& registry, GAME::Grid& grid, float cellSize);
