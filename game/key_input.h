#pragma once
// Polling of the immediate keyboard state for the game rules.

#include <entt/entt.hpp>

// True when the key's state query succeeds and reports a value above 0. Without an input
// object every key counts as released.
bool IsKeyHeld(entt::registry& registry, int keyCode);
