#pragma once
// Entry points of the level and model data: the level load, the GPU-level construction and the
// mesh collections' clean-up, with the connectors that wire them to their signals.

#include <entt/entt.hpp>

// Connects LoadCPULevel to the construction of DRAW::CPULevel and UploadGPULevel to the
// construction of DRAW::GPULevel.
void ConnectLevelSystems(entt::registry& registry);

// Reads the level file and its H2B meshes into the DRAW::CPULevel just constructed on entity.
void LoadCPULevel(entt::registry& registry, entt::entity entity);

// Turns the loaded level of entity into mesh entities, the model table, colliders and the
// level's vertex and index arrays for the renderer.
void UploadGPULevel(entt::registry& registry, entt::entity entity);

// Connects DestroyMeshEntities to the destruction of UTIL::MeshCollection.
void ConnectMeshCollectionSystems(entt::registry& registry);

// Destroys the still-valid mesh entities listed in the UTIL::MeshCollection leaving entity.
void DestroyMeshEntities(entt::registry& registry, entt::entity entity);

// Destroys a game object with the mesh entities its UTIL::MeshCollection lists, also in a
// registry where DestroyMeshEntities is not connected. Does nothing for an invalid entity.
void DestroyWithMeshes(entt::registry& registry, entt::entity entity);
