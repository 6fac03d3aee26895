#pragma once
// The start-up game entities: player model and main-menu mode.
#include <entt/entt.hpp>

void InitGameEntities(entt::registry& registry);
