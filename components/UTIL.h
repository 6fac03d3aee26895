#pragma once
// Components and context variables of the UTIL namespace shared by several subsystems.

namespace UTIL {
}  // namespace UTIL

// ---- Level and model data ----
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include <entt/entt.hpp>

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
