#pragma once
// How pieces look: colour names for the console, the colour tint of a piece's material, the
// copying of a level model's mesh entity for a new piece, and the walk over an object's meshes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <entt/entt.hpp>

#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"

// "RED", "BLUE", "YELLOW", "GREEN", or "UNKNOWN" for any other value.
const char* ColorName(int32_t color);

// Tints a piece's material in its colour: diffuse and emissive by colour, and the same
// specular, specular exponent and ambient for every colour; other fields stay.
void ApplyColorTint(H2B::ATTRIBUTES& material, int32_t color);

// The model of that name when the table holds it with at least one mesh entity, else null.
const UTIL::ModelEntry* FindModelWithMeshes(entt::registry& registry, const std::string& name);

// A new mesh entity drawing `source` for a piece: a copy of its geometry and, when it has an
// instance, one scaled by `scale`, placed at `translation` and tinted in `color`. The entity is
// created even when the source has neither component.
entt::entity CopyPieceMesh(entt::registry& registry, entt::entity source, float scale,
                           const std::array<float, 4>& translation, int32_t color);

// A Transform with the identity's first three rows and `translation` as its fourth row.
GAME::Transform PlacedTransform(const std::array<float, 4>& translation);

// A copy of a model's box for a piece drawn at `scale`: its extents x, y and z scaled.
UTIL::Collider ScaledCollider(const UTIL::Collider& collider, float scale);

// Calls visit(mesh) for each mesh entity in the UTIL::MeshCollection of object, without copying
// the list: it is read in place, by position, and looked up again after every call, so visit
// may patch, emplace or destroy as it likes. Runs over every piece every tick, so it must not
// allocate.
template <typename Visit>
void ForEachMesh(entt::registry& registry, entt::entity object, Visit&& visit) {
    for (std::size_t pos = 0;; ++pos) {
        const auto* collection = registry.try_get<UTIL::MeshCollection>(object);
        if (collection == nullptr || pos >= collection->meshEntities.size()) return;
        visit(collection->meshEntities[pos]);
    }
}
