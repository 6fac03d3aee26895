// The construction of DRAW::GPULevel: the loaded level becomes mesh entities, the model table,
// collider entities and the vertex and index arrays handed to the renderer's buffers.
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "level/level_systems.h"

namespace {

H2B::ATTRIBUTES DefaultMaterial() {
    H2B::ATTRIBUTES material;
    material.diffuse = {1.0f, 0.0f, 0.8f};
    material.dissolve = 0.0f;
    material.specular = {0.3f, 0.3f, 0.3f};
    material.specularExponent = 32.0f;
    material.ambient = {0.1f, 0.1f, 0.1f};
    material.sharpness = 50.0f;
    return material;
}

void NormaliseNormals(std::vector<H2B::VERTEX>& vertices) {
    for (H2B::VERTEX& vertex : vertices) {
        H2B::VECTOR& n = vertex.normal;
        float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A zero or not-a-number length fails the test and gets a normal facing +z.
        if (length > 0.0f) {
            n = {n.x / length, n.y / length, n.z / length};
        } else {
            n = {0.0f, 0.0f, 1.0f};
        }
    }
}

// The material a mesh is drawn with: its model's material at that position in the level's
// materials, or the default block when the position lies beyond them.
H2B::ATTRIBUTES MeshMaterial(const CPULevelData& store, const DRAW::LevelModel& model, const H2B::MESH& mesh) {
    uint64_t position = uint64_t{model.materialStart} + mesh.materialIndex;
    if (position < store.materials.size()) return store.materials[position].attributes;
    return DefaultMaterial();
}

}  // namespace

void UploadGPULevel(entt::registry& registry, entt::entity entity) {
    static CPULevelData emptyStore;
    DRAW::CPULevel* level = registry.try_get<DRAW::CPULevel>(entity);
    CPULevelData& store = level != nullptr ? level->levelData : emptyStore;
    UTIL::ModelManager& modelManager = registry.ctx().emplace<UTIL::ModelManager>();

    entt::entity gameManager = registry.create();
    registry.emplace<GAME::GameManager>(gameManager);

    NormaliseNormals(store.vertices);

    for (const DRAW::LevelObject& object : store.objects) {
        const DRAW::LevelModel& model = store.models[object.modelIndex];
        const std::array<float, 16>& world = store.transforms[object.transformIndex];

        std::vector<entt::entity> meshEntities;
        for (uint32_t k = 0; k < model.meshCount; ++k) {
            const H2B::MESH& mesh = store.meshes[model.meshStart + k];
            entt::entity meshEntity = registry.create();
            registry.emplace<DRAW::GeometryData>(
                meshEntity, DRAW::GeometryData{mesh.drawInfo.indexOffset + model.indexStart, mesh.drawInfo.indexCount,
                                               static_cast<int32_t>(model.vertexStart)});
            registry.emplace<DRAW::GPUInstance>(meshEntity, DRAW::GPUInstance{world, MeshMaterial(store, model, mesh)});
            meshEntities.push_back(meshEntity);
            // Models with a game type are templates the game copies; they are not drawn as they are.
            if (model.hasGameType) registry.emplace<DRAW::DoNotRender>(meshEntity);
        }

        const UTIL::Collider& box = store.colliders[model.colliderIndex];
        UTIL::ModelEntry& entry = modelManager.models[object.name];
        entry.meshEntities = meshEntities;
        entry.collider = box;
        std::cout << "Added model '" << object.name << "' to ModelManager with " << meshEntities.size() << " meshes"
                  << std::endl;

        if (model.staticCollidable) {
            entt::entity collider = registry.create();
            registry.emplace<GAME::Collidable>(collider);
            registry.emplace<UTIL::MeshCollection>(collider, UTIL::MeshCollection{meshEntities, box});
            registry.emplace<DRAW::GPUInstance>(collider, DRAW::GPUInstance{world, H2B::ATTRIBUTES{}});
            registry.emplace<GAME::Transform>(collider, GAME::Transform{world});
            if (!model.hasGameType) registry.emplace<GAME::Obstacle>(collider);
        }
    }

    // The buffer systems upload each array when their component is patched and then drop it.
    std::vector<H2B::VERTEX> vertices = store.vertices;
    std::vector<uint32_t> indices = store.indices;
    if (!registry.all_of<DRAW::VulkanVertexBuffer>(entity)) registry.emplace<DRAW::VulkanVertexBuffer>(entity);
    registry.emplace_or_replace<std::vector<H2B::VERTEX>>(entity, std::move(vertices));
    registry.patch<DRAW::VulkanVertexBuffer>(entity);
    if (!registry.all_of<DRAW::VulkanIndexBuffer>(entity)) registry.emplace<DRAW::VulkanIndexBuffer>(entity);
    registry.emplace_or_replace<std::vector<uint32_t>>(entity, std::move(indices));
    registry.patch<DRAW::VulkanIndexBuffer>(entity);
}
