#pragma once
// Game systems: the game tick and the start of a new game.
#include <entt/entt.hpp>

void ConnectGameSystems(entt::registry& registry);
