#pragma once
// Components and context variables of the UTIL namespace shared by several subsystems.
#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <entt/entt.hpp>

#include "GW/GInput.h"

class GameConfig;

namespace UTIL {

// ---- Application shell ----

// Context variable: the one configuration. UI::UIManager holds a second owner; the
// configuration is saved when the last owner goes, at the very end of the program.
struct Config {
    std::shared_ptr<GameConfig> gameConfig;
};

// Context variable: the duration of the last frame in seconds, never more than 1/30.
struct DeltaTime {
    double seconds = 0.0;
};

// Context variable: the kit's input objects. Only `input` is polled.
struct Input {
    GW::INPUT::GController controller;
    GW::INPUT::GInput input;
    GW::INPUT::GBufferedInput bufferedInput;
};

// The key and button codes the game polls (GInput::QueryKeyState).
enum InputCode : int {
    ESCAPE = GW::INPUT::G_KEY_ESCAPE,  // 1
    ENTER = GW::INPUT::G_KEY_ENTER,  // 8
    SPACE = GW::INPUT::G_KEY_SPACE,  // 23
    UP = GW::INPUT::G_KEY_UP,  // 29
    LEFT = GW::INPUT::G_KEY_LEFT,  // 31
    RIGHT = GW::INPUT::G_KEY_RIGHT,  // 32
    DOWN = GW::INPUT::G_KEY_DOWN,  // 34
    MOUSE_LEFT = GW::INPUT::G_BUTTON_LEFT,  // 200
    MOUSE_RIGHT = GW::INPUT::G_BUTTON_RIGHT,  // 201
};

}  // namespace UTIL

// ---- Level and model data ----

namespace UTIL {

// An oriented box: centre and half sizes (fourth values 1.0) and a rotation quaternion (x, y, z, w).
struct Collider {
    std::array<float, 4> center{};
    std::array<float, 4> extents{};
    std::array<float, 4> rotation{};
};

// The mesh entities of one level object and its model's box.
struct ModelEntry {
    std::vector<entt::entity> meshEntities;
    Collider collider;
};

// Context variable: level objects by full entity name; pieces and the player copy meshes from it.
struct ModelManager {
    std::unordered_map<std::string, ModelEntry> models;
};

// The mesh entities that draw one game object. The collection owns them: when the component
// goes, the listed entities that are still valid are destroyed with it.
struct MeshCollection {
    std::vector<entt::entity> meshEntities;
    Collider collider;
};

}  // namespace UTIL
