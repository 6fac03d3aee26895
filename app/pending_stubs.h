#pragma once
// Stand-ins for types of other subsystems that the shell uses before their code is here.
// Each goes when its owner's definition arrives.
#include <vulkan/vulkan.h>

#include "GW/GCore.h"

namespace GW {
namespace I {
struct GVulkanSurfaceInterface {
    enum class Events : int { SWAPCHAIN_REBUILT = 0, SURFACE_RELEASING = 1 };
    struct EVENT_DATA {
        int eventResult = 0;
    };
};
}  // namespace I

namespace GRAPHICS {
class GVulkanSurface : public GW::CORE::GEventGenerator {};
}  // namespace GRAPHICS
}  // namespace GW

namespace DRAW {
struct VulkanRenderer {
    VkDevice device = VK_NULL_HANDLE;
    GW::GRAPHICS::GVulkanSurface surface;
};
}  // namespace DRAW
