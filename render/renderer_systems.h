#pragma once
// The renderer's systems: start-up, frame, shutdown, and the helpers they share.
#include <entt/entt.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <string>

#include "components/DRAW.h"
#include "platform/vulkan_memory.h"

// Connects InitVulkanRenderer, RenderFrame and ShutdownVulkanRenderer to DRAW::VulkanRenderer.
void ConnectRendererSystems(entt::registry& registry);

// Construction of DRAW::VulkanRenderer: surface, projection, shaders, pipeline, buffers, UI.
void InitVulkanRenderer(entt::registry& registry, entt::entity entity);
// Update of DRAW::VulkanRenderer: records and presents one frame with the UI pass.
void RenderFrame(entt::registry& registry, entt::entity entity);
// Destruction of DRAW::VulkanRenderer: releases everything the renderer created.
void ShutdownVulkanRenderer(entt::registry& registry, entt::entity entity);

// Places this frame's instance records (draw order) on the entity and uploads them.
void GatherInstances(entt::registry& registry, entt::entity entity);

void CreateGraphicsPipeline(entt::registry& registry, entt::entity entity);
void CreateDescriptorResources(entt::registry& registry, entt::entity entity);

// Whether the device can hold a background image of that size (R8G8B8A8, sampled).
bool ImageFitsDevice(VkPhysicalDevice physicalDevice, int width, int height);

// Loads the image into a sampled texture registered with the UI back end. An image that cannot
// be read or decoded, that the device cannot hold, or whose memory cannot be had, leaves the
// texture empty (what was made for it released) and is reported in one line naming the file
// and the reason.
bool LoadImageTexture(entt::registry& registry, entt::entity* entity, const char* path, DRAW::TextureData* texture);

// The whole file as text; empty when empty, or when missing or unreadable, each of those two
// with an error line naming the file ("Not Found!" only for one that is not there).
std::string ReadTextFile(const std::string& path);

// First memory type of the entity's physical device in the mask with every wanted flag;
// UINT32_MAX when none fits.
uint32_t FindMemoryType(entt::registry& registry, entt::entity entity, uint32_t typeMask, uint32_t propertyFlags);

// Writes non-zero results to standard error; a negative one stops the program with status 1
// and a line naming the call and its result.
void VkResultCheck(VkResult result, const char* call);

// Left-handed perspective for row vectors, depth 0 (near) to 1 (far), y down in clip space.
// An aspect ratio of (nearly) zero leaves the matrix all zero.
std::array<float, 16> MakeProjectionMatrix(float aspectRatio, float fovDegrees, float nearPlane, float farPlane);

// A start-up failure that leaves nothing to run: writes the message to standard output, then
// the reason to standard error, flushes both (a pipe would otherwise lose them) and stops the
// program with status 1.
[[noreturn]] void StopWithMessage(const std::string& message, const std::string& reason);
