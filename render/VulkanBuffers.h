#pragma once
// GPU buffer systems.
#include <entt/entt.hpp>

void ConnectBufferSystems(entt::registry& registry);
