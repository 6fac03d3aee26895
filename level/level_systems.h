#pragma once
// Level and model data systems.
#include <entt/entt.hpp>

void ConnectLevelSystems(entt::registry& registry);
void ConnectMeshCollectionSystems(entt::registry& registry);
