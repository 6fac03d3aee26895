#pragma once
// Components and context variables of the GAME namespace shared by several subsystems.

#include <array>
#include <cstdint>
#include <vector>

#include <entt/entt.hpp>

namespace GAME {

// ---- Game rules: board, pieces, packet control, matching, scoring, preview ----

// Colour codes of pieces; NONE marks "no colour" (never matched).
enum PieceColor : int32_t { RED = 0, BLUE = 1, YELLOW = 2, GREEN = 3, NONE = 4 };

// Where the right half of a packet stands relative to its left half (the pivot).
enum PacketOrientation : int32_t {
    HORIZONTAL_LR = 0,  // right half one column to the right
    VERTICAL_UD = 1,  // right half one row up
    HORIZONTAL_RL = 2,  // right half one column to the left
    VERTICAL_DU = 3,  // right half one row down
};

// The board: cells[row][col] holds the piece standing there, or entt::null.
// Row 0 is the bottom row; new packets appear in row rows - 1.
struct Grid {
    int32_t rows = 0;
    int32_t cols = 0;
    std::vector<std::vector<entt::entity>> cells;

    // The piece at (row, col); entt::null for an empty cell or a position outside the board.
    entt::entity GetCellEntity(int32_t row, int32_t col) const;
    // The one checked way of putting a piece into a cell: keeps the piece's GridCell in step.
    void SafeSetCell(entt::registry& registry, int32_t row, int32_t col, entt::entity entity);
};

// Tag of a packet half.
struct DataPacket {};

// Tag of a virus piece.
struct Virus {};

// Colour of a piece (a PieceColor value).
struct PuzzleColor {
    int32_t color = NONE;
};

// A piece's own record of its position; row may lie above the top edge for a packet's upper half.
struct GridCell {
    int32_t row = 0;
    int32_t col = 0;
    bool isVirus = false;
};

// Marks a piece that is falling: the active packet's halves and loose halves after a clear.
struct FallingState {
    float fallTimer = 0.0f;
    float fallSpeed = 1.0f;  // rows per second
    bool locked = false;
};

// Links the two halves of a landed packet so gravity judges and moves them together.
struct ConnectedPair {
    entt::entity partner = entt::null;
};

// Context variable: the packet under the player's control, present only while it falls.
struct ActivePacket {
    entt::entity leftHalf = entt::null;
    entt::entity rightHalf = entt::null;
    int32_t orientation = HORIZONTAL_LR;
};

// Context variable: the timing of the player's moves and turns.
struct PacketControl {
    float moveInterval = 0.1f;
    float rotateInterval = 0.12f;
    float moveTimer = 0.0f;
    float rotateTimer = 0.0f;
    float speedMultiplier = 1.0f;
};

// The outcome of one scan for runs: each matched piece once, by ascending identifier.
struct MatchResult {
    std::vector<entt::entity> entities;
    int32_t virusCount = 0;
    int32_t packetCount = 0;
};

// Tag of a matched piece whose explosion starts in the next tick.
struct ToDestroy {};

// Points of the current game, on an entity of its own.
struct Score {
    int32_t score = 0;
    int32_t virusesCleared = 0;
};

// Combo state, on an entity of its own; count above 1 multiplies match points.
struct ComboTracker {
    int32_t count = 0;
    float timer = 0.0f;
    float comboWindow = 0.0f;
};

// The colours of the next packet and the two models that show them.
struct NextPiecePreview {
    int32_t leftColor = NONE;
    int32_t rightColor = NONE;
    entt::entity leftPreview = entt::null;
    entt::entity rightPreview = entt::null;
};

}  // namespace GAME

// ---- Level and model data ----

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
    bool recorded = false;  // the "PLR" row was written to the file
};

}  // namespace GAME
