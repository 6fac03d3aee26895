#pragma once
// The falling packet's one-row fall: the test and the step.

#include <entt/entt.hpp>

#include "components/GAME.h"

// True when both halves can go one row down; the packet's own cells never block it.
bool CanPacketMoveDown(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet);

// Moves both halves one row down, in the grid and in the world.
void MovePacketDown(entt::registry& registry, GAME::Grid& grid, const GAME::ActivePacket& packet, float cellSize);
