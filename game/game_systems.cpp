// The game tick: one pass of the rules, read top to bottom as the order things happen in a
// frame. Each step is a small function; a step that ends the tick returns false.
#include "game/game_systems.h"

#include <array>
#include <iostream>
#include <vector>

#include "app/connectors.h"
#include "audio/music_player.h"
#include "audio/sound_effect_player.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/explosions.h"
#include "game/game_settings.h"
#include "game/key_input.h"
#include "game/gravity.h"
#include "game/grid.h"
#include "game/level_flow.h"
#include "game/matching.h"
#include "game/next_piece_preview.h"
#include "game/packet_control.h"
#include "game/piece_appearance.h"
#include "game/player.h"
#include "game/scoring.h"
#include "game/packet_fall.h"
#include "game/packet_spawn.h"
#include "scores/high_scores.h"

namespace {

const MusicPlayer kMusic;
const SoundEffectPlayer kSounds;

constexpr float kGravityStepSeconds = 0.05f;
constexpr float kMaskFlashSeconds = 0.4f;
constexpr float kSlowestFallSpeed = 0.001f;

// A speed that is not greater than the slowest falls at the slowest. Written as a test for
// "greater" so that a NaN (fallSpeed = nan) fails it too; each half is bounded before
// std::min, which would hand a NaN on as the smaller of two.
float AtLeastSlowest(float speed) { return speed > kSlowestFallSpeed ? speed : kSlowestFallSpeed; }

UI::UIState CurrentState(entt::registry& registry) {
    const auto* ui = registry.ctx().find<UI::UIManager>();
    return ui ? ui->state : UI::UIState::MAIN_MENU;
}

void SetState(entt::registry& registry, UI::UIState state) {
    if (auto* ui = registry.ctx().find<UI::UIManager>()) ui->state = state;
}

GAME::Score* CurrentScore(entt::registry& registry) {
    auto scores = registry.view<GAME::Score>();
    if (scores.empty()) return nullptr;
    return &registry.get<GAME::Score>(*scores.begin());
}

double FrameSeconds(entt::registry& registry) {
    const auto* dt = registry.ctx().find<UTIL::DeltaTime>();
    return dt ? dt->seconds : 0.0;
}

// Time fields add the frame time in double precision and keep the float result.
void AddTime(float& field, double dt) { field = static_cast<float>(field + dt); }

// The mode tags decide whether a game is running at all.
bool FollowModeTags(entt::registry& registry, entt::entity manager) {
    const UI::UIState state = CurrentState(registry);
    if (registry.all_of<GAME::MainMenu>(manager)) {
        if (state == UI::UIState::IN_GAME_HUD || state == UI::UIState::PAUSE_MENU || state == UI::UIState::GAME_OVER) {
            SetState(registry, UI::UIState::MAIN_MENU);
        }
        // Back in the menus, the ended game's high-score decision is spent.
        ForgetLocalHighScoreDecision(registry);
        return false;
    }
    if (registry.all_of<GAME::GameOver>(manager)) {
        if (state != UI::UIState::MAIN_MENU && state != UI::UIState::LEADERBOARD && state != UI::UIState::OPTIONS &&
            state != UI::UIState::CREDITS) {
            SetState(registry, UI::UIState::GAME_OVER);
        }
        return false;
    }
    return true;
}

// One press of Escape toggles once; the key must be let go before the next toggle.
void TogglePause(entt::registry& registry, entt::entity manager) {
    static bool pauseKeyWasDown = false;
    const bool escapeHeld = IsKeyHeld(registry, UTIL::InputCode::ESCAPE);
    const UI::UIState state = CurrentState(registry);
    if ((state == UI::UIState::IN_GAME_HUD || state == UI::UIState::PAUSE_MENU) && escapeHeld && !pauseKeyWasDown) {
        if (registry.all_of<GAME::Pause>(manager)) {
            registry.remove<GAME::Pause>(manager);
            kMusic.Resume();
            kSounds.Play(kSounds.selectSound);
            SetState(registry, UI::UIState::IN_GAME_HUD);
        } else {
            registry.emplace<GAME::Pause>(manager);
            kMusic.Pause();
            kSounds.Play(kSounds.selectSound);
            SetState(registry, UI::UIState::PAUSE_MENU);
        }
    }
    pauseKeyWasDown = escapeHeld;
}

// The options, leaderboard and credits screens are reached from the main menu by removing
// its tag; the game behind them must neither run, take their keys nor end by itself.
bool ScreenLeavesGameAlone(entt::registry& registry) {
    const UI::UIState state = CurrentState(registry);
    return state == UI::UIState::OPTIONS || state == UI::UIState::LEADERBOARD || state == UI::UIState::CREDITS;
}

// The game's track starts again whenever it has stopped while the game runs.
void KeepMusicPlaying(entt::registry& registry) {
    if (CurrentState(registry) != UI::UIState::IN_GAME_HUD || kMusic.IsPlaying()) return;
    const auto* options = registry.ctx().find<UI::OptionsState>();
    const int musicType = options ? static_cast<int>(options->musicType) : 0;
    if (musicType == 0) {
        kMusic.Play(kMusic.pulseMusic);
    } else if (musicType == 1) {
        kMusic.Play(kMusic.driftMusic);
    }
}

// The board of a new game is built by its first unpaused tick.
void PrepareBoard(entt::registry& registry) {
    if (!gameGrid) InitGameBoard(registry);
    UpdatePreviewSpin(registry);
    EnsurePacketControl(registry);
}

// Pieces matched in the previous tick start their explosions and leave their cells.
void DestroyMatchedPieces(entt::registry& registry) {
    auto tagged = registry.view<GAME::ToDestroy>();
    if (tagged.empty()) return;
    const std::vector<entt::entity> pieces(tagged.begin(), tagged.end());
    std::cout << "\n[Destroy] Clearing " << pieces.size() << " pieces with explosions" << std::endl;

    for (entt::entity piece : pieces) {
        if (!registry.all_of<GAME::Virus, GAME::PuzzleColor>(piece)) continue;
        const int32_t color = registry.get<GAME::PuzzleColor>(piece).color;
        if (color != 4) TriggerMaskFlash(registry, color, kMaskFlashSeconds);
        break;
    }

    for (entt::entity piece : pieces) {
        if (!registry.valid(piece)) continue;
        if (const auto* cell = registry.try_get<GAME::GridCell>(piece); cell && gameGrid) {
            ClearCell(*gameGrid, cell->row, cell->col);
        }
        if (registry.all_of<GAME::Virus>(piece))
            std::cout << "[Explosion] Starting electrical burst for virus" << std::endl;
        StartExplosion(registry, piece);
        registry.remove<GAME::ToDestroy>(piece);
    }

    if (gameGrid) MarkOrphanedPieces(registry, *gameGrid);
    gravityPending = true;
    gravityTimer = 0.0f;
}

// Explosions and the mask flash stand still while the game does.
void AdvanceEffects(entt::registry& registry, double dt) {
    UpdateExplosions(registry, static_cast<float>(dt));
    UpdateMaskFlash(registry, static_cast<float>(dt));
}

// A match raises the score (when there is one) and tags its pieces for the next tick.
void ScoreAndMarkMatch(entt::registry& registry, const GAME::MatchResult& result) {
    if (GAME::Score* score = CurrentScore(registry)) {
        score->score = AddMatchScore(registry, result, score->score);
        score->virusesCleared += result.virusCount;
        const auto scoreEntity = *registry.view<GAME::Score>().begin();
        registry.patch<GAME::Score>(scoreEntity);
    }
    MarkForDestruction(registry, result, *gameGrid);
}

// The packet has landed: both halves enter their cells, become a pair and are matched.
// Returns false when the tick must end.
bool LockPacket(entt::registry& registry, const GAME::ActivePacket& packet) {
    const entt::entity left = packet.leftHalf;
    const entt::entity right = packet.rightHalf;
    if (!registry.all_of<GAME::GridCell>(left) || !registry.all_of<GAME::GridCell>(right)) {
        registry.ctx().erase<GAME::ActivePacket>();
        return false;
    }
    for (entt::entity half : {left, right}) {
        const auto cell = registry.get<GAME::GridCell>(half);
        if (cell.row >= 0 && cell.row < gameGrid->rows) gameGrid->SafeSetCell(registry, cell.row, cell.col, half);
    }
    registry.remove<GAME::FallingState>(left);
    registry.remove<GAME::FallingState>(right);
    registry.emplace_or_replace<GAME::ConnectedPair>(left, GAME::ConnectedPair{right});
    registry.emplace_or_replace<GAME::ConnectedPair>(right, GAME::ConnectedPair{left});
    registry.ctx().erase<GAME::ActivePacket>();

    const GAME::MatchResult result = MatchDetector(registry, *gameGrid);
    if (!result.entities.empty()) {
        std::cout << "[Match] Found " << result.entities.size() << " pieces to clear" << std::endl;
        ScoreAndMarkMatch(registry, result);
    }
    return true;
}

// The player steers the packet; it falls a row per interval and locks when it cannot.
// Returns false when the tick must end.
bool DropActivePacket(entt::registry& registry, double dt, float cellSize) {
    if (!gameGrid || !registry.ctx().contains<GAME::ActivePacket>()) return true;
    UpdatePacketControl(registry, *gameGrid, dt);

    const GAME::ActivePacket packet = registry.ctx().get<GAME::ActivePacket>();
    auto* leftFall = registry.valid(packet.leftHalf) ? registry.try_get<GAME::FallingState>(packet.leftHalf) : nullptr;
    auto* rightFall =
        registry.valid(packet.rightHalf) ? registry.try_get<GAME::FallingState>(packet.rightHalf) : nullptr;
    if (!leftFall || !rightFall || leftFall->locked || rightFall->locked) return true;

    AddTime(leftFall->fallTimer, dt);
    AddTime(rightFall->fallTimer, dt);
    const float speed = std::min(AtLeastSlowest(leftFall->fallSpeed), AtLeastSlowest(rightFall->fallSpeed));
    const float interval = 1.0f / speed;
    if (leftFall->fallTimer < interval || rightFall->fallTimer < interval) return true;

    leftFall->fallTimer = 0.0f;
    rightFall->fallTimer = 0.0f;
    if (CanPacketMoveDown(registry, *gameGrid, packet)) {
        MovePacketDown(registry, *gameGrid, packet, cellSize);
        return true;
    }
    return LockPacket(registry, packet);
}

// Loose halves fall a row every 0.05 s; once nothing moves, chains are looked for.
void RunGravity(entt::registry& registry, double dt, float cellSize) {
    if (!gravityPending || !gameGrid) return;
    AddTime(gravityTimer, dt);
    if (gravityTimer < kGravityStepSeconds) return;
    gravityTimer = 0.0f;
    if (ApplyGravityStep(registry, *gameGrid, cellSize)) return;

    gravityPending = false;
    const GAME::MatchResult result = MatchDetector(registry, *gameGrid);
    if (result.entities.empty()) return;
    std::cout << "[Chain] Found " << result.entities.size() << " pieces" << std::endl;
    ScoreAndMarkMatch(registry, result);
    gravityPending = true;
    gravityTimer = 0.0f;
}

// Returns false when the game has just ended.
bool SpawnOrEndGame(entt::registry& registry, entt::entity manager) {
    if (registry.ctx().contains<GAME::ActivePacket>() || !gameGrid || gravityPending ||
        !registry.view<GAME::ToDestroy>().empty()) {
        return true;
    }
    // A won level waits for the next one without packets, so it can never turn into a loss.
    if (const auto* progress = registry.ctx().find<GAME::LevelProgress>(); progress && progress->levelComplete) {
        return true;
    }
    if (SpawnNextPacket(registry, *gameGrid)) return true;

    kMusic.Stop();
    kSounds.Play(kSounds.gameOverSound);
    std::cout << "[GAME OVER] Cannot spawn" << std::endl;
    RecordHighScore(registry);
    registry.emplace_or_replace<GAME::GameOver>(manager);
    return false;
}

// Every drawn game object's meshes follow its Transform. This runs over every piece each tick,
// so the storages are looked up once.
void SyncMeshInstances(entt::registry& registry) {
    auto objects = registry.view<GAME::Transform, UTIL::MeshCollection>();
    auto& instances = registry.storage<DRAW::GPUInstance>();
    for (entt::entity object : objects) {
        const std::array<float, 16> matrix = objects.get<GAME::Transform>(object).matrix;
        ForEachMesh(registry, object, [&instances, &matrix](entt::entity mesh) {
            // A stale or destroyed mesh entity holds no instance.
            if (!instances.contains(mesh)) return;
            instances.patch(mesh, [&matrix](DRAW::GPUInstance& instance) { instance.transform = matrix; });
        });
    }
}

// The level is won once the last virus (and its explosion) is gone.
void CompleteLevel(entt::registry& registry, entt::entity manager, double dt) {
    if (!registry.view<GAME::Virus>().empty()) return;
    if (registry.all_of<GAME::GameOver>(manager)) return;
    GAME::LevelProgress& progress = EmplaceLevelProgress(registry).first;

    if (!progress.levelComplete) {
        kSounds.Play(kSounds.winLevelSound);
        std::cout << "\n=== LEVEL " << progress.currentLevel << " COMPLETE! ===" << std::endl;
        if (const GAME::Score* score = CurrentScore(registry)) {
            std::cout << "Current Score: " << score->score << std::endl;
            std::cout << "Total Viruses Cleared: " << score->virusesCleared << std::endl;
        }
        progress.levelComplete = true;
        progress.completeTimer = 0.0f;
        registry.ctx().erase<GAME::ActivePacket>();
    }

    AddTime(progress.completeTimer, dt);
    if (progress.completeTimer < progress.nextLevelDelay) return;
    if (progress.currentLevel < progress.maxLevels) {
        StartNextLevel(registry);
    } else {
        std::cout << "\n=== GAME COMPLETE! YOU BEAT ALL " << progress.maxLevels << " LEVELS! ===" << std::endl;
        registry.emplace_or_replace<GAME::GameOver>(manager);
    }
}

// The dispatcher hands its handlers the event as well; a new game needs only the registry.
void OnPlayButtonPressed(entt::registry& registry, const UI::PlayButtonPressed&) { StartNewGame(registry); }

}  // namespace

void UpdateGame(entt::registry& registry, entt::entity manager) {
    if (!FollowModeTags(registry, manager)) return;
    TogglePause(registry, manager);
    if (ScreenLeavesGameAlone(registry)) return;
    KeepMusicPlaying(registry);
    if (registry.all_of<GAME::Pause>(manager)) return;

    const double dt = FrameSeconds(registry);
    PrepareBoard(registry);
    const float cellSize = ReadCellSizeOrDefault(registry);
    DestroyMatchedPieces(registry);
    AdvanceEffects(registry, dt);
    if (!DropActivePacket(registry, dt, cellSize)) return;
    RunGravity(registry, dt, cellSize);
    if (!SpawnOrEndGame(registry, manager)) return;
    SyncMeshInstances(registry);
    CompleteLevel(registry, manager, dt);
}

void ConnectGameSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_update<GAME::GameManager>().connect<&UpdateGame>();
    // Bound to the registry whose dispatcher it is: a pointer kept from an earlier registry
    // would start the game in one that may no longer exist.
    auto& dispatcher = registry.ctx().emplace<entt::dispatcher>();  // main normally made it already
    dispatcher.sink<UI::PlayButtonPressed>().connect<&OnPlayButtonPressed>(registry);
}

static const ConnectorRegistration connectorRegistration{4, ConnectGameSystems};
