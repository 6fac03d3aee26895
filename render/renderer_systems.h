#pragma once
// Renderer systems: start-up, frame and shutdown of DRAW::VulkanRenderer.
#include <entt/entt.hpp>

void ConnectRendererSystems(entt::registry& registry);
