/*
 * Returns the first memory type allowed by the 32-bit type mask whose flags include every wanted
 * flag.
 */
#include "platform/vulkan_memory.h"

uint32_t FindMemoryTypeIndex(const VkPhysicalDeviceMemoryProperties& memory, uint32_t typeMask,
                             uint32_t propertyFlags) {
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < 32; ++i)
        if ((typeMask & (1u << i)) && (memory.memoryTypes[i].propertyFlags & propertyFlags) == propertyFlags) return i;
    return UINT32_MAX;
}
