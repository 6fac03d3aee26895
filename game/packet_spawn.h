#pragma once
// A new data packet in the top row, in the preview's colours, or the report that none fits.

#include <cstdint>
#include <utility>

#include <entt/entt.hpp>

#include "components/GAME.h"

// Places a new packet at the two centre columns of the top row and makes it the active packet.
// Fails (the game is over when the tick asks) when either spawn cell holds a piece.
bool SpawnNextPacket(entt::registry& registry, GAME::Grid& grid);

// Creates the two halves of the next packet; both null when no model can draw them.
std::pair<entt::entity, entt::entity> SpawnPacketPair(entt::registry& registry, GAME::Grid& grid);

// One packet half at (row, col) drawn with a copy of `sourceMesh`; not yet written into a cell.
entt::entity CreatePacketHalf(entt::registry& registry, int32_t row, int32_t col, float cellSize,
                              entt::entity sourceMesh, int32_t color);
