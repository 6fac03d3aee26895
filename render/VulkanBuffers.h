#pragma once
// The GPU buffer components' systems: a producer places a plain vector next to a buffer
// component and patches it; the update system uploads the vector and removes it.
#include <entt/entt.hpp>
#include <vulkan/vulkan.h>

#include <cstdint>

#include "render/pipeline_layout.h"

void ConnectBufferSystems(entt::registry& registry);

void UploadVertices(entt::registry& registry, entt::entity entity);
void FreeVertexBuffer(entt::registry& registry, entt::entity entity);
void UploadIndices(entt::registry& registry, entt::entity entity);
void FreeIndexBuffer(entt::registry& registry, entt::entity entity);
void CreateInstanceBuffers(entt::registry& registry, entt::entity entity);
void UploadInstances(entt::registry& registry, entt::entity entity);
void FreeInstanceBuffers(entt::registry& registry, entt::entity entity);
void CreateUniformBuffers(entt::registry& registry, entt::entity entity);
void UploadSceneData(entt::registry& registry, entt::entity entity);
void FreeUniformBuffers(entt::registry& registry, entt::entity entity);

// Buffer with its own memory of the wanted properties bound at offset 0. Both stay null when
// the buffer, a fitting memory type, the allocation or the binding is missing; the result is
// the failing call's (VK_ERROR_OUT_OF_DEVICE_MEMORY when no memory type fits). The buffer
// systems cope with a null buffer and leave it untested.
VkResult CreateGpuBuffer(VkPhysicalDevice physicalDevice, VkDevice device, uint64_t size, VkBufferUsageFlags usage,
                         VkMemoryPropertyFlags properties, VkBuffer* buffer, VkDeviceMemory* memory);
// Map, copy, unmap; the mapping's result.
VkResult WriteGpuMemory(VkDevice device, VkDeviceMemory memory, const void* source, uint32_t size);
// Emplaces the default DRAW::SceneData (sun, colours, the renderer's projection).
void MakeDefaultSceneData(entt::registry& registry, entt::entity entity);

// The capacity after doubling until it holds `needed` records (never below `capacity`).
uint64_t GrowInstanceCapacity(uint64_t capacity, uint64_t needed);
