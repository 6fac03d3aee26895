#pragma once
// The memory-type search every Vulkan allocation of the game starts from: the surface's depth
// buffer and capture buffer, the renderer's buffers and its background image.
#include <vulkan/vulkan.h>

#include <cstdint>

// First memory type in the mask whose flags hold every wanted flag; UINT32_MAX when none fits.
uint32_t FindMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeMask, uint32_t propertyFlags);
