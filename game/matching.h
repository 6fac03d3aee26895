#pragma once
// Runs of four or more pieces of one colour, and the marking of matched pieces for destruction.

#include <cstdint>

#include <entt/entt.hpp>

#include "components/GAME.h"

// True when the entity is a live piece with a colour.
bool HasPieceColor(entt::registry& registry, entt::entity entity);
// The piece's colour, or GAME::NONE when it has none.
int32_t PieceColorOf(entt::registry& registry, entt::entity entity);

// Scans the whole board for horizontal and vertical runs; changes nothing.
GAME::MatchResult MatchDetector(entt::registry& registry, const GAME::Grid& grid);

// Empties the matched pieces' cells, breaks their packet links and tags them for destruction.
void MarkForDestruction(entt::registry& registry, const GAME::MatchResult& result, GAME::Grid& grid);
