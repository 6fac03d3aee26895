#pragma once
// The Vulkan version the game's instance is created for, and the extensions its device is created
// with. The shaders are validated for the same: what SPIR-V a module may hold, and how its blocks
// may be laid out, depend on them.
#include <vulkan/vulkan.h>

#include <cstdint>

inline constexpr uint32_t kVulkanApiVersion = VK_API_VERSION_1_1;
inline constexpr const char* kVulkanDeviceExtensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
