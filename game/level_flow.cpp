// Game and level flow: a new game, the first board, the step from level to level.
#include "game/level_flow.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "audio/music_player.h"
#include "components/DRAW.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/game_settings.h"
#include "game/game_systems.h"
#include "game/grid.h"
#include "game/next_piece_preview.h"
#include "game/packet_spawn.h"
#include "game/virus_seeding.h"
#include "level/level_systems.h"
#include "scores/high_scores.h"

namespace {

// Used only to stop whatever music is playing when a new game starts.
const MusicPlayer kMusic;

// Viruses on the first board when the context has no OptionsState, that is, before the options
// screen exists.
constexpr int32_t kLevelOneVirusesWithoutOptions = 4;
// Cap on StartNextLevel's count of 2 * level + 2, which reaches 96 at level 47 and stays there.
constexpr int32_t kMostVirusesPerLevel = 96;

// Reads one grid side from the Grid section, bounded below by the given minimum and above by
// kMaxGridSide; the range check itself belongs to ReadConfigIntInRange.
int32_t ReadGridSide(entt::registry& registry, const char* key, int32_t minimum) {
    return ReadConfigIntInRange(registry, "Grid", key, minimum, kMaxGridSide);
}

// Copies the view into a vector first, so destroying entities does not change the storage the view
// is walking; the valid check skips any entity already gone.
template <typename Tag>
void DestroyAllWith(entt::registry& registry) {
    auto view = registry.view<Tag>();
    const std::vector<entt::entity> doomed(view.begin(), view.end());
    for (entt::entity e : doomed) {
        if (registry.valid(e)) registry.destroy(e);
    }
}

// Empties a piece's cell and destroys it with its meshes.
template <typename Tag>
void RemovePiecesWith(entt::registry& registry) {
    auto view = registry.view<Tag>();
    const std::vector<entt::entity> pieces(view.begin(), view.end());
    for (entt::entity piece : pieces) {
        if (!registry.valid(piece)) continue;
        // The cell is cleared only while a board exists; ClearCell itself ignores positions off
        // the board.
        if (const auto* cell = registry.try_get<GAME::GridCell>(piece); cell && gameGrid) {
            ClearCell(*gameGrid, cell->row, cell->col);
        }
        DestroyWithMeshes(registry, piece);
    }
}

// The level meshes of the configured player model, which the player entity draws copies of.
std::vector<entt::entity> PlayerTemplateMeshes(entt::registry& registry) {
    // Each missing link (config, model manager, Player section, model key or model entry) yields
    // an empty list, and then no mesh is kept hidden.
    const auto* config = registry.ctx().find<UTIL::Config>();
    const auto* models = registry.ctx().find<UTIL::ModelManager>();
    if (!config || !config->gameConfig || !models) return {};
    const auto section = config->gameConfig->find("Player");
    if (section == config->gameConfig->end()) return {};
    const auto key = section->second.find("model");
    if (key == section->second.end()) return {};
    const auto model = models->models.find(key->second.as<std::string>());
    if (model == models->models.end()) return {};
    return model->second.meshEntities;
}

}  // namespace

// Checks before emplacing, because the context's emplace hands back an existing value unchanged,
// so this flag is the only way to tell a new value from an old one.
std::pair<GAME::LevelProgress&, bool> EmplaceLevelProgress(entt::registry& registry) {
    auto& context = registry.ctx();
    const bool inserted = !context.contains<GAME::LevelProgress>();
    GAME::LevelProgress& progress = context.emplace<GAME::LevelProgress>();
    return {progress, inserted};
}

void DestroyGameScore(entt::registry& registry) {
    DestroyAllWith<GAME::Score>(registry);
    DestroyAllWith<GAME::ComboTracker>(registry);
}

void StartNewGame(entt::registry& registry) {
    std::cout << "[Play] Starting new game..." << std::endl;
    kMusic.Stop();

    // Every GameManager entity loses both the MainMenu and GameOver tags, whichever it carries.
    for (entt::entity manager : registry.view<GAME::GameManager>()) {
        registry.remove<GAME::MainMenu, GAME::GameOver>(manager);
    }

    DestroyGameScore(registry);
    // Pieces are destroyed outright here without emptying their cells, because the whole grid is
    // freed just below.
    DestroyAllWith<GAME::Virus>(registry);
    DestroyAllWith<GAME::DataPacket>(registry);
    // The new game builds its own preview at the same spot; the old models would stay there
    // beside the new ones.
    auto previews = registry.view<GAME::NextPiecePreview>();
    for (entt::entity preview : std::vector<entt::entity>(previews.begin(), previews.end())) {
        // A copy, so the two model handles are read from a value and not from the storage being
        // changed by the destroys that follow.
        const GAME::NextPiecePreview models = registry.get<GAME::NextPiecePreview>(preview);
        DestroyPreviewMesh(registry, models.leftPreview);
        DestroyPreviewMesh(registry, models.rightPreview);
        registry.destroy(preview);
    }
    // The halves it named are gone; a stale packet would be steered and locked by the tick.
    registry.ctx().erase<GAME::ActivePacket>();

    DestroyGameGrid();

    // Erased before emplacing so the new game gets a fresh LevelProgress instead of the last
    // game's values; the three fields are then set explicitly.
    registry.ctx().erase<GAME::LevelProgress>();
    GAME::LevelProgress& progress = EmplaceLevelProgress(registry).first;
    progress.currentLevel = 1;
    progress.levelComplete = false;
    progress.completeTimer = 0.0f;
    ForgetLocalHighScoreDecision(registry);

    std::cout << "[Play] Starting at Level 1" << std::endl;
    if (auto* ui = registry.ctx().find<UI::UIManager>()) ui->state = UI::UIState::IN_GAME_HUD;

    // The level's meshes hidden at start-up are drawn from now on, except the player model the
    // player's own copies stand on: drawn twice at one spot, the copies' glow would lose the tie.
    const std::vector<entt::entity> playerTemplate = PlayerTemplateMeshes(registry);
    // Copied into a vector because removing DoNotRender from a mesh changes the storage that this
    // view walks.
    auto hidden = registry.view<DRAW::DoNotRender>();
    const std::vector<entt::entity> shown(hidden.begin(), hidden.end());
    for (entt::entity mesh : shown) {
        if (std::find(playerTemplate.begin(), playerTemplate.end(), mesh) == playerTemplate.end()) {
            registry.remove<DRAW::DoNotRender>(mesh);
        }
    }
}

// The grid is created first because seeding and spawning both take *gameGrid; the preview is built
// before the first packet is spawned.
void InitGameBoard(entt::registry& registry) {
    const int32_t rows = ReadGridSide(registry, "rows", kMinGridRows);
    const int32_t cols = ReadGridSide(registry, "cols", kMinGridCols);
    CreateGameGrid(rows, cols);

    const auto* options = registry.ctx().find<UI::OptionsState>();
    // With options present the count is 4 * virusLevel + 2, so virusLevel 3 gives 14 viruses;
    // without them level one gets 4.
    const int32_t viruses = options ? 4 * options->virusLevel + 2 : kLevelOneVirusesWithoutOptions;
    SeedViruses(registry, *gameGrid, viruses);
    InitNextPiecePreview(registry);
    // A failed spawn is only logged; the score and combo entities are still created below.
    if (!SpawnNextPacket(registry, *gameGrid)) { std::cout << "[ERROR] Could not spawn first packet!" << std::endl; }

    // Score and combo tracker each sit on their own entity, which DestroyGameScore later finds by
    // component; the combo window comes from Gameplay.comboWindow.
    const entt::entity scoreEntity = registry.create();
    registry.emplace<GAME::Score>(scoreEntity, GAME::Score{0, 0});
    const entt::entity comboEntity = registry.create();
    GAME::ComboTracker combo{};
    combo.count = 0;
    combo.comboWindow = ReadConfigFloat(registry, "Gameplay", "comboWindow");
    registry.emplace<GAME::ComboTracker>(comboEntity, combo);
}

// Pieces are first removed through their own GridCell, then every cell is set to null, which also
// empties cells still naming an entity that had no GridCell or was already destroyed.
void ClearBoard(entt::registry& registry) {
    RemovePiecesWith<GAME::Virus>(registry);
    RemovePiecesWith<GAME::DataPacket>(registry);
    // Dropped together with the pieces, so no tick goes on steering a packet from the cleared
    // board.
    registry.ctx().erase<GAME::ActivePacket>();
    if (gameGrid) {
        for (auto& row : gameGrid->cells) std::fill(row.begin(), row.end(), entt::entity{entt::null});
    }
}

void ResetLevel(entt::registry& registry) {
    std::cout << "[Reset] Preparing for new level..." << std::endl;
    ClearBoard(registry);
    // Resets the gravity globals from grid.h so a step that was pending on the old board does not
    // run on the new one.
    gravityPending = false;
    gravityTimer = 0.0f;
    for (entt::entity tracker : registry.view<GAME::ComboTracker>()) {
        // patch rather than a direct write, so update listeners on ComboTracker see the reset
        // count and timer.
        registry.patch<GAME::ComboTracker>(tracker, [](GAME::ComboTracker& combo) {
            combo.count = 0;
            combo.timer = {};
        });
    }
    std::cout << "[Reset] Level reset complete" << std::endl;
}

// The level is advanced before ResetLevel and the count is taken from the new level: going from
// level 1 to 2 gives min(2 * 2 + 2, 96) = 6 viruses.
void StartNextLevel(entt::registry& registry) {
    auto* progress = registry.ctx().find<GAME::LevelProgress>();
    if (!progress) {
        std::cout << "[Error] No LevelProgress found!" << std::endl;
        return;
    }
    progress->currentLevel += 1;
    progress->levelComplete = false;
    progress->completeTimer = 0.0f;
    const int32_t level = progress->currentLevel;
    std::cout << "\n=== STARTING LEVEL " << level << " ===" << std::endl;

    ResetLevel(registry);

    const int32_t count = std::min(2 * level + 2, kMostVirusesPerLevel);
    std::cout << "[Level] Level " << level << " will spawn " << count << " viruses" << std::endl;
    std::cout << "[Level] Spawning " << count << " viruses" << std::endl;
    // Without a board the level number still advances, but nothing is seeded and no packet is
    // spawned.
    if (gameGrid) {
        SeedViruses(registry, *gameGrid, count);
        if (!SpawnNextPacket(registry, *gameGrid)) {
            std::cout << "[ERROR] Could not spawn packet for new level!" << std::endl;
        }
    }
    std::cout << "[Level] Level " << level << " ready!" << std::endl;
}
