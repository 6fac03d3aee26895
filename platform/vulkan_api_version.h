#pragma once
// The Vulkan version the game's instance is created for. The shaders are validated for the same
// version: what SPIR-V a module may hold, and how its blocks may be laid out, depend on it.
#include <vulkan/vulkan.h>

#include <cstdint>

inline constexpr uint32_t kVulkanApiVersion = VK_API_VERSION_1_1;
