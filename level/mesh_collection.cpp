// A game object's mesh collection owns the mesh entities that draw it.
#include "app/connectors.h"
#include "components/UTIL.h"
#include "level/level_systems.h"

void DestroyMeshEntities(entt::registry& registry, entt::entity entity) {
    if (!registry.valid(entity)) return;
    UTIL::MeshCollection& collection = registry.get<UTIL::MeshCollection>(entity);
    // Take the list first: destroying a mesh entity may touch storages this reference lives in.
    std::vector<entt::entity> meshes;
    meshes.swap(collection.meshEntities);
    for (entt::entity mesh : meshes) {
        if (registry.valid(mesh)) registry.destroy(mesh);
    }
}

void DestroyWithMeshes(entt::registry& registry, entt::entity entity) {
    if (!registry.valid(entity)) return;
    if (registry.all_of<UTIL::MeshCollection>(entity)) DestroyMeshEntities(registry, entity);
    registry.destroy(entity);
}

void ConnectMeshCollectionSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_destroy<UTIL::MeshCollection>().connect<&DestroyMeshEntities>();
}

static const ConnectorRegistration connectorRegistration{5, ConnectMeshCollectionSystems};
