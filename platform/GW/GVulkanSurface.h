#pragma once
// Vulkan surface of the platform kit, on SDL2 + Vulkan: the instance, the device with one
// graphics+present queue, a FIFO swap chain with a depth buffer, one render pass (colour +
// depth, one subpass, one sample) and one command buffer per swap-chain image.
//
// The handle is cheap to copy and shares one surface object. A weak handle (WeakReference)
// reaches the same object without keeping it alive. The object frees its Vulkan objects when
// the window closes (after telling its responders SURFACE_RELEASING, from inside the window's
// message pump) or when the last strong handle goes, whichever comes first.
#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace GW {
// GReturn.h, GCore.h and GWindow.h define these; the surface only needs their names here.
enum class GReturn;
class GEvent;
namespace CORE {
class GEventResponder;
}
namespace SYSTEM {
class GWindow;
}

namespace I {
struct GVulkanSurfaceInterface {
    enum class Events : int {
        SWAPCHAIN_REBUILT = 0,  // the swap chain was rebuilt for a new window size
        SURFACE_RELEASING = 1,  // the Vulkan objects are about to be freed: stop using them now
    };
    struct EVENT_DATA {
        int eventResult;  // 1 when the step that raised the event succeeded
        unsigned int surfaceExtent[2];  // drawing-area width and height in pixels
    };
};
}  // namespace I

namespace GRAPHICS {

// Option flags of GVulkanSurface::Init.
enum GVulkanSurfaceInitFlags : unsigned long long {
    DEPTH_BUFFER_SUPPORT = 2,
};

class GVulkanSurface {
public:
    struct Impl;

    GVulkanSurface();
    ~GVulkanSurface();
    GVulkanSurface(const GVulkanSurface&);
    GVulkanSurface(GVulkanSurface&&) noexcept;
    GVulkanSurface& operator=(const GVulkanSurface&);
    GVulkanSurface& operator=(GVulkanSurface&&) noexcept;

    // Creates everything on the window; flags: DEPTH_BUFFER_SUPPORT. Result below 1: failure.
    GReturn Init(const SYSTEM::GWindow& window, unsigned long long initFlags);

    GReturn QueryAspectRatio(float& aspectRatio) const;  // drawing-area width / height
    GReturn QueryVkInstance(VkInstance& instance) const;
    GReturn QueryVkPhysicalDevice(VkPhysicalDevice& physicalDevice) const;
    GReturn QueryVkDevice(VkDevice& device) const;
    GReturn QueryVkRenderPass(VkRenderPass& renderPass) const;
    GReturn QueryQueueFamilyIndex(uint32_t& queueFamily) const;
    GReturn QueryImageCount(unsigned int& imageCount) const;
    GReturn QueryCurrentImage(unsigned int& imageIndex) const;
    GReturn QueryCommandBuffer(unsigned int imageIndex, VkCommandBuffer& commandBuffer) const;
    GReturn QuerySwapchainExtent(VkExtent2D& extent) const;

    // Waits for the next image, acquires it, begins its command buffer and the render pass
    // cleared with the given values (colour, then depth/stencil). Below 1: no frame now
    // (hidden or minimised window, swap chain just rebuilt, surface released); until a frame
    // starts again, the window's pump waits for events up to a frame period (GWindow).
    GReturn BeginFrame(unsigned int clearValueCount, const VkClearValue* clearValues);
    // Ends the render pass and the command buffer, submits and presents. With vsync the
    // presents are paced to 60 Hz where the display does not block (Xvfb).
    GReturn PresentFrame(bool verticalSync);

    // Responders receive GVulkanSurfaceInterface events (GEvent with EVENT_DATA).
    GReturn Register(const CORE::GEventResponder& responder);
    GReturn AddResponder(const CORE::GEventResponder& responder);

    // Test and tool hook: the next presented frame is also copied to the CPU; TakeCapture then
    // gives its pixels (B, G, R, A bytes, rows top to bottom) and size. False when no frame
    // has been captured since the request.
    GReturn RequestCapture();
    bool TakeCapture(std::vector<uint8_t>& bgraPixels, VkExtent2D& extent);

    // A handle that reaches the same surface without keeping it alive.
    GVulkanSurface WeakReference() const;
    // True while the handle reaches a surface whose Vulkan objects exist.
    bool IsAlive() const;

private:
    std::shared_ptr<Impl> Lock() const;
    std::shared_ptr<Impl> strong;
    std::weak_ptr<Impl> weak;
};

}  // namespace GRAPHICS
}  // namespace GW
