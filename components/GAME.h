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

// ---- Game rules II: explosions, player, level flow ----
#include <cstdint>

namespace GAME {

// Flight of a matched piece between its match and its destruction.
struct ExplodingAnimation {
  float timer = 0.0f;
  float duration = 0.5f;
  float startPosition[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float velocity[3] = {0.0f, 0.0f, 0.0f};
  float rotationSpeed = 0.0f;
  bool isVirus = false;
  int32_t color = 4;
};

struct Player {};

struct Health {
  int32_t hitpoints = 0;
};

// Glow of the player's meshes after a virus is cleared; one entity, reused by every flash.
struct PlayerMaskFlash {
  float timer = 0.0f;
  float duration = 0.0f;
  float flashColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float intensity = 0.0f;
  bool active = false;
};

// Context variable: where the running game stands among the levels.
struct LevelProgress {
  int32_t currentLevel = 1;
  int32_t maxLevels = 20;
  bool levelComplete = false;
  float completeTimer = 0.0f;
  float nextLevelDelay = 2.0f;
};

// Context variable: this game's one decision about the local high-score table, taken when
// the game ends. The game-over screen reads it rather than testing the file again, which
// would find the game's own row and record a second one. Gone while no game has ended.
struct LocalHighScoreDecision {
  bool qualifies = false;  // the score made the local table
  bool recorded = false;   // the "PLR" row was written to the file
};

}  // namespace GAME
