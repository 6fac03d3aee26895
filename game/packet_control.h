#pragma once
// The player's hold on the falling packet: held-key moves, turns, soft drop and fall speed.

#include <entt/entt.hpp>

#include "components/GAME.h"

// Creates the move and turn timers with their defaults when the context has none.
void EnsurePacketControl(entt::registry& registry);

// One tick of control over the active packet: a move, a turn and the fall speed.
void UpdatePacketControl(entt::registry& registry, GAME::Grid& grid, double dt);

// The fall speed (rows per second) of a newly falling piece: the configured speed times the
// speed factor chosen on the options screen.
float ComputeFallSpeed(entt::registry& registry);

// The fall-speed factor of an options speed setting: LOW 0.5, HI 2.0, anything else 1.0.
float SpeedFactor(int speedSetting);
