// The player entity and its mask flash.
#include "game/player.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "app/game_config.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "game/game_settings.h"

// Keyed by mesh entity; TriggerMaskFlash fills it, UpdateMaskFlash reads it each frame and empties
// it when the flash ends.
std::map<entt::entity, MaskFlashOriginal> maskFlashOriginals;

namespace {

constexpr float kPiApprox = 3.14159f;

// Colours 0 to 3 pick their own row; any other value, such as -1 or 7, uses the last row.
void FlashColorFor(int32_t virusColor, float out[4]) {
    static const float table[5][4] = {
        {3.5f, 0.3f, 0.3f, 0.0f},  // red
        {0.3f, 1.5f, 4.0f, 0.0f},  // blue
        {4.0f, 3.5f, 0.3f, 0.0f},  // yellow
        {0.3f, 4.0f, 0.8f, 0.0f},  // green
        {2.5f, 2.5f, 3.0f, 0.0f},  // anything else
    };
    const int row = (virusColor >= 0 && virusColor <= 3) ? virusColor : 4;
    std::copy(table[row], table[row] + 4, out);
}

// t is the fraction of the duration that has passed. Intensity rises from 0 to 3.5 by t=0.1,
// wobbles from 3.0 down to 1.0 by t=0.3, then falls as 1 - v² to 0 at t=0.4, so the glow is over
// by 40% of the duration. For example, t=0.05 gives 1.75; later values below zero clamp to 0.
float FlashIntensity(float t) {
    float intensity;
    if (t < 0.1f) {
        intensity = (t / 0.1f) * 3.5f;
    } else if (t < 0.3f) {
        const float u = (t - 0.1f) / 0.2f;
        intensity = 0.8f * std::sin(u * kPiApprox * 3.0f) + 3.0f - 2.0f * u;
    } else {
        const float v = (t - 0.3f) / 0.1f;
        intensity = 1.0f - v * v;
    }
    return std::max(0.0f, intensity);
}

uint32_t Id(entt::entity e) { return static_cast<uint32_t>(entt::to_integral(e)); }

}  // namespace

void InitGameEntities(entt::registry& registry) {
    // The level (and the models pieces are copied from) stays hidden until a game starts.
    for (entt::entity mesh : registry.view<DRAW::GeometryData>()) {
        registry.emplace_or_replace<DRAW::DoNotRender>(mesh);
    }
    for (entt::entity manager : registry.view<GAME::GameManager>()) {
        registry.emplace_or_replace<GAME::MainMenu>(manager);
    }

    // The default Transform is overwritten below by the first mesh instance's transform.
    const entt::entity player = registry.create();
    registry.emplace<GAME::Player>(player);
    registry.emplace<GAME::Transform>(player, GAME::Transform{});

    const int32_t hitpoints = ReadConfigInt(registry, "Player", "hitpoints");
    registry.emplace<GAME::Health>(player, GAME::Health{hitpoints});
    registry.emplace<UTIL::MeshCollection>(player);

    const std::string modelName =
        registry.ctx().get<UTIL::Config>().gameConfig->at("Player").at("model").as<std::string>();
    auto& models = registry.ctx().get<UTIL::ModelManager>().models;
    // An unknown name leaves an empty model in the table and an invisible player.
    const UTIL::ModelEntry& model = models[modelName];

    bool transformTaken = false;
    std::vector<entt::entity> copies;
    // Each source mesh gets a fresh entity holding copies of its components. The copies are made
    // after the hiding pass above, so they are drawn while the sources stay hidden.
    for (entt::entity source : model.meshEntities) {
        const entt::entity mesh = registry.create();
        if (const auto* geometry = registry.try_get<DRAW::GeometryData>(source)) {
            registry.emplace<DRAW::GeometryData>(mesh, *geometry);
        }
        if (const auto* instance = registry.try_get<DRAW::GPUInstance>(source)) {
            // Copied before emplacing, because the emplace may move the GPUInstance storage that
            // instance points into.
            const DRAW::GPUInstance copy = *instance;
            registry.emplace<DRAW::GPUInstance>(mesh, copy);
            // Only the first mesh with an instance sets the player's transform.
            if (!transformTaken) {
                registry.get<GAME::Transform>(player).matrix = copy.transform;
                transformTaken = true;
            }
        }
        copies.push_back(mesh);
    }
    auto& collection = registry.get<UTIL::MeshCollection>(player);
    collection.meshEntities = copies;
    collection.collider = models[modelName].collider;
    registry.emplace<GAME::Collidable>(player);
}

std::vector<entt::entity> FindPlayerMeshes(entt::registry& registry) {
    std::vector<entt::entity> meshes;
    for (entt::entity player : registry.view<GAME::Player, UTIL::MeshCollection>()) {
        std::cout << "[PlayerMaskFlash] Found Player entity: " << Id(player) << std::endl;
        for (entt::entity mesh : registry.get<UTIL::MeshCollection>(player).meshEntities) {
            meshes.push_back(mesh);
            std::cout << "[PlayerMaskFlash] Added player mesh: " << Id(mesh) << std::endl;
        }
    }
    std::cout << "[PlayerMaskFlash] Found " << meshes.size() << " player meshes" << std::endl;
    return meshes;
}

void TriggerMaskFlash(entt::registry& registry, int32_t virusColor, float duration) {
    std::cout << "[PlayerMaskFlash] ===== TRIGGERING MASK FLASH =====" << std::endl;
    std::cout << "[PlayerMaskFlash] Virus Color: " << virusColor << std::endl;

    entt::entity flashEntity = entt::null;
    bool flashRunning = false;
    // Only the first PlayerMaskFlash entity is reused, and flashRunning records whether its flash
    // was still active; a new entity is created when there is none.
    auto flashes = registry.view<GAME::PlayerMaskFlash>();
    if (!flashes.empty()) {
        const entt::entity first = *flashes.begin();
        if (first != entt::null && registry.valid(first)) {
            flashEntity = first;
            flashRunning = registry.get<GAME::PlayerMaskFlash>(first).active;
        }
    }
    if (flashEntity == entt::null) flashEntity = registry.create();

    GAME::PlayerMaskFlash flash;
    flash.timer = 0.0f;
    flash.duration = duration;
    FlashColorFor(virusColor, flash.flashColor);
    flash.intensity = 1.0f;
    flash.active = true;
    // Replacing the component resets timer to 0, so a new trigger restarts the flash in the new
    // colour.
    registry.emplace_or_replace<GAME::PlayerMaskFlash>(flashEntity, flash);

    // While a flash is still running the meshes carry its tint; the colours stored when it
    // started are the true ones, so keep them, or the tint would be written back for good.
    if (!flashRunning) maskFlashOriginals.clear();
    for (entt::entity mesh : FindPlayerMeshes(registry)) {
        if (!registry.valid(mesh)) continue;
        const auto* instance = registry.try_get<DRAW::GPUInstance>(mesh);
        // A mesh already stored keeps its first recorded colour; meshes without a GPUInstance are
        // not flashed.
        if (!instance || maskFlashOriginals.count(mesh)) continue;
        MaskFlashOriginal original;
        original.emissive = instance->material.emissive;
        maskFlashOriginals[mesh] = original;
    }
    std::cout << "[PlayerMaskFlash] Stored " << maskFlashOriginals.size() << " player mesh emissive values"
              << std::endl;
}

void UpdateMaskFlash(entt::registry& registry, float dt) {
    for (entt::entity flashEntity : registry.view<GAME::PlayerMaskFlash>()) {
        auto& flash = registry.get<GAME::PlayerMaskFlash>(flashEntity);
        if (!flash.active) continue;
        flash.timer += dt;
        // A duration of 0 with a positive dt gives an infinite t and ends the flash on the first
        // update.
        const float t = flash.timer / flash.duration;
        // The end restores the stored emissive colours and empties the map, so the next trigger
        // records fresh values.
        if (t >= 1.0f) {
            std::cout << "[PlayerMaskFlash] Flash complete" << std::endl;
            flash.active = false;
            flash.intensity = 0.0f;
            for (const auto& [mesh, stored] : maskFlashOriginals) {
                if (!registry.valid(mesh)) continue;
                auto* instance = registry.try_get<DRAW::GPUInstance>(mesh);
                if (!instance) continue;
                instance->material.emissive = stored.emissive;
                registry.patch<DRAW::GPUInstance>(mesh);
            }
            maskFlashOriginals.clear();
        } else {
            flash.intensity = FlashIntensity(t);
            for (const auto& [mesh, stored] : maskFlashOriginals) {
                if (!registry.valid(mesh)) continue;
                auto* instance = registry.try_get<DRAW::GPUInstance>(mesh);
                if (!instance) continue;
                // Built from the stored colour each frame, not the current one, so tints do not
                // build up. For example, the red row's 3.5 at intensity 1.75 over a stored x of
                // 0.2 gives 6.325.
                instance->material.emissive.x = flash.flashColor[0] * flash.intensity + stored.emissive.x;
                instance->material.emissive.y = flash.flashColor[1] * flash.intensity + stored.emissive.y;
                instance->material.emissive.z = flash.flashColor[2] * flash.intensity + stored.emissive.z;
                registry.patch<DRAW::GPUInstance>(mesh);
            }
        }
        // Tells PlayerMaskFlash observers about the timer and intensity written in place.
        registry.patch<GAME::PlayerMaskFlash>(flashEntity);
    }
}
