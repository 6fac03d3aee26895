#pragma once
// The game rules' per-frame tick and their connector.
#include <entt/entt.hpp>

// Update handler of GAME::GameManager: one pass of the game rules.
void UpdateGame(entt::registry& registry, entt::entity gameManager);

// Connects UpdateGame and StartNewGame; run once at start-up.
void ConnectGameSystems(entt::registry& registry);
