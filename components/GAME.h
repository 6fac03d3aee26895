#pragma once
// Components and context variables of the GAME namespace shared by several subsystems.

namespace GAME {
}  // namespace GAME

// ---- Level and model data ----
#include <array>

namespace GAME {

// Tag of the one game-manager entity; patching it runs the game tick.
struct GameManager {};

// Mode tags on the game-manager entity.
struct MainMenu {};
struct Pause {};
struct GameOver {};

// Row-major world matrix for row vectors; the fourth row is the translation.
struct Transform {
    std::array<float, 16> matrix{};
};

// Tags of level colliders: every one is Collidable; those of models without a game type are
// also Obstacles.
struct Collidable {};
struct Obstacle {};

}  // namespace GAME
