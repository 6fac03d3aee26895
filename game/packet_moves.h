#pragma once
// Moving and turning the active packet. Every attempt lifts the packet out of its cells,
// tests the target cells and, when they are taken, puts everything back as it was.

#include <cstdint>

#include <entt/entt.hpp>

#include "components/GAME.h"

// What ClearPacketCells took out of the grid, so a failed attempt can put it back.
struct PacketCells {
    GAME::Grid* grid = nullptr;
    int32_t leftRow = -999, leftCol = -999;
    int32_t rightRow = -999, rightCol = -999;
    entt::entity leftHeld = entt::null, rightHeld = entt::null;
    bool leftCleared = false, rightCleared = false;
};

// Empties the cells the two halves record (whatever they hold) and remembers their content.
PacketCells ClearPacketCells(entt::registry& registry, GAME::Grid& grid, entt::entity left, entt::entity right);
// Puts back what ClearPacketCells took out.
void RestorePacketCells(const PacketCells& cleared);

// True when both positions are free: inside the columns, and either above the top edge or an
// empty cell of the grid.
bool AreCellsFree(const GAME::Grid& grid, int32_t row1, int32_t col1, int32_t row2, int32_t col2);

// One column left (-1) or right (+1); false, with nothing changed, when the way is blocked.
bool ShiftPacketHorizontally(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet,
                             int direction, float cellSize);

// A quarter turn of the right half around the left half, with LEFT, RIGHT and UP kicks.
bool RotatePacket(entt::registry& registry, GAME::Grid& grid, GAME::ActivePacket& packet, float cellSize);
