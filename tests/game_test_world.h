#pragma once
// A game without a window: the real registry and game systems, configuration from INI text,
// a detached input fed key by key, and a tick driven at a fixed 1/30 s the way the main loop
// patches the game manager. Models for packets, viruses and the player are single meshes.
// Its boards come from a seed that every failure names (see support/replayable_seed.h).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <entt/entt.hpp>

#include "app/game_config.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/game_systems.h"
#include "game/grid.h"
#include "level/level_systems.h"
#include "support/replayable_seed.h"

inline const char* kSmallGameIni =
    "[Grid]\nrows=12\ncols=6\ncellSize=2.0\n"
    "[Gameplay]\nfallSpeed=60\ncomboWindow=1.0\n"
    "[Scoring]\nvirusBasePoints=100\npacketBasePoints=10\nmatch4Bonus=50\nmatch5Bonus=100\n"
    "comboMultiplier=1.5\n"
    "[Player]\nhitpoints=3\nmodel=PlayerModel\n";

// The small game with packets falling one cell a second: a test of a few hundred passes is
// over before the first packet could lock, so a game it leaves running never ends by itself.
inline std::string SlowSmallGameIni() {
    std::string ini = kSmallGameIni;
    const std::string fast = "fallSpeed=60";
    ini.replace(ini.find(fast), fast.size(), "fallSpeed=1");
    return ini;
}

struct GameTestWorld {
    testsupport::ReplayableSeed seed;
    entt::registry registry;
    entt::entity manager = entt::null;
    UTIL::Input* input = nullptr;
    double frameSeconds = 1.0 / 30.0;

    explicit GameTestWorld(const std::string& iniText = kSmallGameIni, bool withModels = true) {
        DestroyGameGrid();
        registry.ctx().emplace<entt::dispatcher>();
        ConnectGameSystems(registry);
        ConnectMeshCollectionSystems(registry);
        registry.ctx().emplace<UTIL::Config>(UTIL::Config{GameConfig::FromText(iniText)});
        registry.ctx().emplace<UTIL::DeltaTime>(UTIL::DeltaTime{frameSeconds});
        registry.ctx().emplace<UI::UIManager>();
        input = &registry.ctx().emplace<UTIL::Input>();
        input->input.InitDetached();
        registry.ctx().emplace<UTIL::ModelManager>();
        if (withModels) {
            AddModel("DataPacket", {0.1f, 0.1f, 0.1f});
            AddModel("Virus", {0.2f, 0.2f, 0.2f});
            AddModel("PlayerModel", {0.05f, 0.1f, 0.15f});
        }
        manager = registry.create();
        registry.emplace<GAME::GameManager>(manager);
    }

    ~GameTestWorld() { DestroyGameGrid(); }

    // One level model made of one drawable mesh.
    entt::entity AddModel(const std::string& name, H2B::VECTOR emissive) {
        const entt::entity mesh = registry.create();
        registry.emplace<DRAW::GeometryData>(mesh, DRAW::GeometryData{0, 36, 0});
        DRAW::GPUInstance instance{};
        for (int i = 0; i < 4; ++i) instance.transform[i * 5] = 1.0f;
        instance.material.emissive = emissive;
        registry.emplace<DRAW::GPUInstance>(mesh, instance);
        auto& entry = registry.ctx().get<UTIL::ModelManager>().models[name];
        entry.meshEntities.push_back(mesh);
        entry.collider.extents = {1.0f, 1.0f, 1.0f, 1.0f};
        return mesh;
    }

    void Play() { registry.ctx().get<entt::dispatcher>().trigger<UI::PlayButtonPressed>(); }

    // One pass of the main loop as the game sees it: the frame time, then the game tick; key
    // states are those the previous "pump" left.
    void Tick() {
        registry.ctx().get<UTIL::DeltaTime>().seconds = frameSeconds;
        registry.patch<GAME::GameManager>(manager);
    }
    void Ticks(int count) {
        for (int i = 0; i < count; ++i) Tick();
    }

    // A pump that leaves `code` held (or released) for the following ticks.
    void SetKey(int code, bool down) {
        input->input.SimulatePumpStart();
        input->input.SimulateKey(code, down);
    }

    UI::UIState State() { return registry.ctx().get<UI::UIManager>().state; }
    template <typename T>
    bool ManagerHas() {
        return registry.all_of<T>(manager);
    }
    template <typename T>
    size_t CountOf() {
        auto view = registry.view<T>();
        return static_cast<size_t>(std::distance(view.begin(), view.end()));
    }
};
