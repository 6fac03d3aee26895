#pragma once
// The program's spine: start-up, the loop and the ordered shutdown. main only calls
// RunProgram; tests call the steps on registries of their own.
#include <entt/entt.hpp>

// Runs the whole game and returns the exit status (0 after an orderly shutdown). A
// configuration error or a missing window ends the process at once with a failure status:
// no shutdown, and the configuration is not saved.
int RunProgram();

// Start-up: dispatcher, connectors, random seed, configuration, UI manager, leaderboard,
// application entity and the start-up game entities.
void StartUp(entt::registry& registry);

// Shutdown with its "[Cleanup]" lines: GPU idle, game grid, renderers, registry contents.
// The configuration is saved afterwards, when the registry itself is destroyed.
void ShutDown(entt::registry& registry);
