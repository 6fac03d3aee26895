#pragma once
// Points for a clear.

#include <cstdint>

#include <entt/entt.hpp>

#include "components/GAME.h"

// `score` plus the points of `result`: base points per virus and per packet half, the combo
// factor while a combo runs, and one bonus for a clear of four or of more pieces. Reads the
// "Scoring" settings on every call (they are required); changes nothing. The sum saturates at
// the limits of a 32-bit score instead of wrapping.
int32_t AddMatchScore(entt::registry& registry, const GAME::MatchResult& result, int32_t score);
