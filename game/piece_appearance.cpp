/*
 * Gives pieces their look: a per-colour material tint, a copy of a level mesh entity that is
 * scaled, placed and tinted for a piece, and the matching Transform and collider. The mesh copy
 * and PlacedTransform share one matrix layout, with scale on elements 0, 5 and 10 and the
 * translation in elements 12 to 15.
 */
#include "game/piece_appearance.h"

namespace {

struct Rgb {
    float r, g, b;
};

// Works for any type with x, y and z members; any fourth component is left alone.
template <class Colour>
void SetRgb(Colour& colour, const Rgb& value) {
    colour.x = value.r;
    colour.y = value.g;
    colour.z = value.b;
}

}  // namespace

const char* ColorName(int32_t color) {
    switch (color) {
        case GAME::RED: return "RED";
        case GAME::BLUE: return "BLUE";
        case GAME::YELLOW: return "YELLOW";
        case GAME::GREEN: return "GREEN";
        default: return "UNKNOWN";
    }
}

void ApplyColorTint(H2B::ATTRIBUTES& material, int32_t color) {
    // Any colour other than the four named ones keeps white diffuse with a grey glow.
    Rgb diffuse{1.0f, 1.0f, 1.0f};
    Rgb emissive{0.2f, 0.2f, 0.2f};
    switch (color) {
        case GAME::RED:
            diffuse = {1.0f, 0.0f, 0.0f};
            emissive = {0.4f, 0.0f, 0.0f};
            break;
        case GAME::BLUE:
            diffuse = {0.0f, 0.4f, 1.0f};
            emissive = {0.0f, 0.2f, 0.4f};
            break;
        case GAME::YELLOW:
            diffuse = {1.0f, 1.0f, 0.0f};
            emissive = {0.4f, 0.4f, 0.0f};
            break;
        case GAME::GREEN:
            diffuse = {0.0f, 1.0f, 0.0f};
            emissive = {0.0f, 0.4f, 0.0f};
            break;
        default: break;
    }
    SetRgb(material.diffuse, diffuse);
    SetRgb(material.emissive, emissive);
    SetRgb(material.specular, {0.5f, 0.5f, 0.5f});
    material.specularExponent = 64.0f;
    SetRgb(material.ambient, {0.1f, 0.1f, 0.1f});
}

const UTIL::ModelEntry* FindModelWithMeshes(entt::registry& registry, const std::string& name) {
    auto* manager = registry.ctx().find<UTIL::ModelManager>();
    if (manager == nullptr) return nullptr;
    auto found = manager->models.find(name);
    // A model that is present but has no meshes counts as absent, so callers can take
    // meshEntities.front() without checking.
    if (found == manager->models.end() || found->second.meshEntities.empty()) return nullptr;
    return &found->second;
}

entt::entity CopyPieceMesh(entt::registry& registry, entt::entity source, float scale,
                           const std::array<float, 4>& translation, int32_t color) {
    const entt::entity mesh = registry.create();
    // A null or invalid source still yields a new empty entity, which the caller owns.
    if (source == entt::null || !registry.valid(source)) return mesh;
    // Copy before emplacing: the emplace may move the source's own storage.
    if (auto* geometry = registry.try_get<DRAW::GeometryData>(source)) {
        const DRAW::GeometryData copy = *geometry;
        registry.emplace<DRAW::GeometryData>(mesh, copy);
    }
    if (auto* sourceInstance = registry.try_get<DRAW::GPUInstance>(source)) {
        DRAW::GPUInstance instance = *sourceInstance;
        // The copied transform is replaced entirely: a uniform scale, no rotation, and the given
        // translation.
        for (int i = 0; i < 16; ++i) instance.transform[i] = 0.0f;
        instance.transform[0] = scale;
        instance.transform[5] = scale;
        instance.transform[10] = scale;
        for (int i = 0; i < 4; ++i) instance.transform[12 + i] = translation[i];
        ApplyColorTint(instance.material, color);
        registry.emplace<DRAW::GPUInstance>(mesh, instance);
    }
    return mesh;
}

GAME::Transform PlacedTransform(const std::array<float, 4>& translation) {
    GAME::Transform transform{};
    for (int i = 0; i < 16; ++i) transform.matrix[i] = 0.0f;
    transform.matrix[0] = 1.0f;
    transform.matrix[5] = 1.0f;
    transform.matrix[10] = 1.0f;
    for (int i = 0; i < 4; ++i) transform.matrix[12 + i] = translation[i];
    return transform;
}

UTIL::Collider ScaledCollider(const UTIL::Collider& collider, float scale) {
    // Only the extents scale; every other field is copied unchanged.
    UTIL::Collider scaled = collider;
    scaled.extents[0] *= scale;
    scaled.extents[1] *= scale;
    scaled.extents[2] *= scale;
    return scaled;
}
