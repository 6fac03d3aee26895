#pragma once
// What every Vulkan device allows a shader's interface at least (Vulkan's table of required
// limits), for the shader check where there is no device: in tests and in the fuzz target.
// Only the limits the check reads are set.
#include <vulkan/vulkan.h>

namespace testsupport {

inline VkPhysicalDeviceLimits RequiredDeviceLimits() {
    VkPhysicalDeviceLimits limits{};
    limits.maxVertexOutputComponents = 64;
    limits.maxFragmentInputComponents = 64;
    limits.maxFragmentOutputAttachments = 4;
    return limits;
}

}  // namespace testsupport
