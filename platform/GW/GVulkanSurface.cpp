// The kit's Vulkan surface on SDL2 + Vulkan. See GVulkanSurface.h for what it offers.
#include "GW/GVulkanSurface.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <thread>
#include <vector>

#include "GW/GCore.h"
#include "platform/vulkan_api_version.h"
#include "GW/GWindow.h"
#include "platform/vulkan_memory.h"

namespace GW {
namespace GRAPHICS {

namespace {

using Clock = std::chrono::steady_clock;

// Dear ImGui's colours and the game's clear colour are written for a linear (UNORM) target.
constexpr VkFormat kColorFormat = VK_FORMAT_B8G8R8A8_UNORM;
// Where presentation does not block (Xvfb), frames are paced to the window's frame period so
// per-frame clocks (the UI's 1/60 s per frame) run at real speed.
using SYSTEM::kFramePeriod;

GReturn Ok() { return GReturn::SUCCESS; }
GReturn Fail() { return GReturn::FAILURE; }

// Flushes at once so the message is out even if the caller stops right after the failure.
void Report(const char* what, VkResult result) {
    std::printf("[VulkanSurface] %s failed: VkResult = %d\n", what, static_cast<int>(result));
    std::fflush(stdout);
}

}  // namespace

// All Vulkan state of one surface. Handles reach it through a strong or weak shared_ptr. Release
// tears everything down in reverse order of creation, and the destructor calls it, so a partly
// failed Create is also cleaned up.
struct GVulkanSurface::Impl {
    SDL_Window* window = nullptr;
    bool wantsDepth = false;

    VkInstance instance = VK_NULL_HANDLE;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    // One family serves both graphics and present, which is why the swap chain images use
    // exclusive sharing and one queue does all submits and presents.
    uint32_t queueFamily = 0;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    VkExtent2D extent{0, 0};
    // Set by the first CreateSwapchain and kept through rebuilds; every per-image vector and the
    // number of frame slots is sized from it.
    uint32_t imageCount = 0;
    std::vector<VkImage> images;
    std::vector<VkImageView> imageViews;
    std::vector<VkFramebuffer> framebuffers;

    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    VkImage depthImage = VK_NULL_HANDLE;
    VkDeviceMemory depthMemory = VK_NULL_HANDLE;
    VkImageView depthView = VK_NULL_HANDLE;

    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> commandBuffers;  // one per swap-chain image

    // Frame slots: each has its acquire semaphore and a fence that its submission signals.
    std::vector<VkSemaphore> acquireSemaphores;
    // Created signalled so the first wait in BeginFrame on each slot returns at once.
    std::vector<VkFence> slotFences;
    std::vector<VkSemaphore> renderDoneSemaphores;  // one per image
    // Holds copies of slot fence handles, not fences of its own; Release destroys only slotFences.
    std::vector<VkFence> imageFences;  // the slot fence last used by each image
    // Cycles through 0..imageCount-1 and advances after every submit in PresentFrame.
    uint32_t slot = 0;
    uint32_t currentImage = 0;
    bool frameOpen = false;
    // Set when acquire or present reports out-of-date or suboptimal, or when a rebuild fails;
    // BeginFrame rebuilds while it is set.
    bool swapchainStale = false;
    bool lastFrameMissed = false;  // the last BeginFrame could not start a frame

    // The zero time point means no presentation cadence has started yet.
    Clock::time_point nextPresent{};

    bool canCapture = false;  // the swap-chain images allow transfers out
    // Stays set until a capture is copied out, so a frame that cannot capture leaves the request
    // for the next one.
    bool captureRequested = false;
    bool captureReady = false;
    std::vector<uint8_t> capturePixels;
    VkExtent2D captureExtent{0, 0};
    VkBuffer captureBuffer = VK_NULL_HANDLE;
    VkDeviceMemory captureMemory = VK_NULL_HANDLE;
    VkDeviceSize captureSize = 0;
    // Notify pushes SWAPCHAIN_REBUILT and SURFACE_RELEASING through it; responders registered by
    // the handle's Register are held weakly.
    CORE::GEventGenerator events;  // holds its responders weakly

    ~Impl() { Release(); }

    bool Create(SDL_Window* sdlWindow, bool depth);
    bool CreateInstance();
    bool PickDevice();
    bool CreateDevice();
    bool CreateRenderPass();
    bool CreateSwapchain(VkSwapchainKHR previous);
    bool CreateDepth();
    bool CreateFramebuffers();
    bool CreateCommandsAndSync();
    void DestroySwapchainParts();
    bool RebuildSwapchain();
    void Notify(I::GVulkanSurfaceInterface::Events event);
    void Release();
    VkExtent2D DrawableSize() const;
    bool PrepareCaptureBuffer();
    void RecordCapture(VkCommandBuffer commands);
    void DestroyCaptureBuffer();
};

// Returns 0x0 for a hidden or minimised window, a zero size or no window at all. Callers read 0x0
// as nothing to draw into.
VkExtent2D GVulkanSurface::Impl::DrawableSize() const {
    int width = 0, height = 0;
    if (window) SDL_Vulkan_GetDrawableSize(window, &width, &height);
    const Uint32 hidden = SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED;
    if ((window && (SDL_GetWindowFlags(window) & hidden)) || width <= 0 || height <= 0) return {0, 0};
    return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

// SDL reports the instance extensions the window needs; the two calls first get the count and then
// the names. Only those extensions are enabled.
bool GVulkanSurface::Impl::CreateInstance() {
    unsigned int extensionCount = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &extensionCount, nullptr)) {
        std::printf("[VulkanSurface] no Vulkan instance extensions for this window: %s\n", SDL_GetError());
        return false;
    }
    std::vector<const char*> extensions(extensionCount);
    SDL_Vulkan_GetInstanceExtensions(window, &extensionCount, extensions.data());

    VkApplicationInfo app{};

    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "Vexbane";
    app.applicationVersion = 1;
    app.pEngineName = "Vexbane";
    app.engineVersion = 1;
    app.apiVersion = kVulkanApiVersion;

    VkInstanceCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkResult result = vkCreateInstance(&info, nullptr, &instance);
    if (result != VK_SUCCESS) {
        Report("vkCreateInstance", result);
        instance = VK_NULL_HANDLE;
        return false;
    }
    // When the surface cannot be created the instance stays in place; Release destroys it later.
    if (!SDL_Vulkan_CreateSurface(window, instance, &surface)) {
        std::printf("[VulkanSurface] SDL_Vulkan_CreateSurface failed: %s\n", SDL_GetError());
        surface = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Takes the first device, in enumeration order, with a queue family that has both graphics and
// present support for this surface. Devices are not ranked.
bool GVulkanSurface::Impl::PickDevice() {
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    for (VkPhysicalDevice candidate : devices) {
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        for (uint32_t family = 0; family < familyCount; ++family) {
            VkBool32 present = VK_FALSE;
            vkGetPhysicalDeviceSurfaceSupportKHR(candidate, family, surface, &present);
            if ((families[family].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) {
                physicalDevice = candidate;
                queueFamily = family;
                return true;
            }
        }
    }
    std::printf("[VulkanSurface] no Vulkan device with a graphics and present queue\n");
    return false;
}

bool GVulkanSurface::Impl::CreateDevice() {
    // One queue at full priority; vkGetDeviceQueue below fetches it.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<uint32_t>(std::size(kVulkanDeviceExtensions));
    info.ppEnabledExtensionNames = kVulkanDeviceExtensions;
    VkResult result = vkCreateDevice(physicalDevice, &info, nullptr, &device);
    if (result != VK_SUCCESS) {
        Report("vkCreateDevice", result);
        device = VK_NULL_HANDLE;
        return false;
    }
    vkGetDeviceQueue(device, queueFamily, 0, &queue);

    // The first format in this list that supports depth attachments with optimal tiling wins.
    // depthFormat stays UNDEFINED when none does, which Create treats as fatal only when depth was
    // asked for.
    const VkFormat candidates[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT,
                                   VK_FORMAT_D16_UNORM};
    for (VkFormat format : candidates) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) {
            depthFormat = format;
            break;
        }
    }
    return true;
}

// Colour is cleared on every frame and ends in the present layout, which is the layout
// RecordCapture starts from. The render pass does not depend on the extent, so swap chain rebuilds
// keep it.
bool GVulkanSurface::Impl::CreateRenderPass() {
    VkAttachmentDescription attachments[2]{};
    attachments[0].format = kColorFormat;
    attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[0].finalLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    attachments[1].format = depthFormat;
    attachments[1].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[1].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    // Depth is cleared each frame and its contents are not stored, since nothing reads them after
    // the pass.
    attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[1].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;

    VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colorRef;
    subpass.pDepthStencilAttachment = wantsDepth ? &depthRef : nullptr;

    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependency.dstStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependency.dstAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

    VkRenderPassCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    // Both attachments are always described, but with depth off the count of 1 leaves the depth
    // entry out, matching the subpass that then has no depth reference.
    info.attachmentCount = wantsDepth ? 2 : 1;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    VkResult result = vkCreateRenderPass(device, &info, nullptr, &renderPass);
    if (result != VK_SUCCESS) {
        Report("vkCreateRenderPass", result);
        renderPass = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Fails unless the display offers kColorFormat with sRGB-nonlinear colour space; the render pass
// and the image views are built for that format only.
bool GVulkanSurface::Impl::CreateSwapchain(VkSwapchainKHR previous) {
    VkSurfaceCapabilitiesKHR caps{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &caps);

    uint32_t formatCount = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &formatCount, formats.data());
    const bool formatOffered = std::any_of(formats.begin(), formats.end(), [](const VkSurfaceFormatKHR& f) {
        return f.format == kColorFormat && f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    });
    if (!formatOffered) {
        std::printf("[VulkanSurface] the display offers no B8G8R8A8_UNORM swap chain\n");
        return false;
    }

    VkExtent2D wanted = DrawableSize();
    // A currentExtent width of UINT32_MAX means the surface lets the swap chain pick its size, so
    // the drawable size is used. Example: a drawable of 1280x720 with limits 1x1 to 4096x4096
    // stays 1280x720.
    if (caps.currentExtent.width != UINT32_MAX) wanted = caps.currentExtent;
    wanted.width = std::clamp(wanted.width, caps.minImageExtent.width, caps.maxImageExtent.width);
    wanted.height = std::clamp(wanted.height, caps.minImageExtent.height, caps.maxImageExtent.height);
    // A minimised window or zero limits give no images to draw into, so no swap chain is made.
    if (wanted.width == 0 || wanted.height == 0) return false;

    // A rebuilt swap chain keeps the image count: the renderer's per-image arrays are sized once.
    uint32_t minImages = imageCount ? imageCount : std::max(caps.minImageCount, 2u);
    if (caps.maxImageCount != 0) minImages = std::min(minImages, caps.maxImageCount);

    VkSwapchainCreateInfoKHR info{};

    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface;
    info.minImageCount = minImages;
    info.imageFormat = kColorFormat;
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = wanted;
    info.imageArrayLayers = 1;
    // Recomputed on every build; PrepareCaptureBuffer refuses captures when the images cannot be
    // copied from.
    canCapture = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                      (canCapture ? VkImageUsageFlags(VK_IMAGE_USAGE_TRANSFER_SRC_BIT) : VkImageUsageFlags(0));
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    // FIFO is the present mode Vulkan requires every implementation to support; it waits for
    // vertical blank where presentation blocks.
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    info.oldSwapchain = previous;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(device, &info, nullptr, &created);
    // The old swap chain is destroyed whether or not creation succeeded, and swapchain is cleared,
    // so a failure leaves no swap chain handle.
    if (previous != VK_NULL_HANDLE) vkDestroySwapchainKHR(device, previous, nullptr);
    swapchain = VK_NULL_HANDLE;
    if (result != VK_SUCCESS) {
        Report("vkCreateSwapchainKHR", result);
        return false;
    }
    swapchain = created;
    extent = wanted;

    uint32_t count = 0;
    vkGetSwapchainImagesKHR(device, swapchain, &count, nullptr);
    // A rebuild that returns another image count is refused, because the command buffers,
    // semaphores and fences are sized to the first count. The new swap chain is kept,
    // RebuildSwapchain marks it stale, and the next BeginFrame tries again.
    if (imageCount != 0 && count != imageCount) {
        std::printf("[VulkanSurface] rebuilt swap chain has %u images instead of %u\n", count, imageCount);
        return false;
    }
    imageCount = count;
    images.resize(count);
    vkGetSwapchainImagesKHR(device, swapchain, &count, images.data());

    // Filled with null first, so DestroySwapchainParts skips the views a failed loop never
    // created.
    imageViews.assign(count, VK_NULL_HANDLE);
    for (uint32_t i = 0; i < count; ++i) {
        VkImageViewCreateInfo view{};
        view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        view.image = images[i];
        view.viewType = VK_IMAGE_VIEW_TYPE_2D;
        view.format = kColorFormat;
        view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        result = vkCreateImageView(device, &view, nullptr, &imageViews[i]);
        if (result != VK_SUCCESS) {
            Report("vkCreateImageView", result);
            imageViews[i] = VK_NULL_HANDLE;
            return false;
        }
    }
    return true;
}

// The depth image takes the swap chain extent, so each rebuild recreates it alongside the
// framebuffers.
bool GVulkanSurface::Impl::CreateDepth() {
    if (!wantsDepth) return true;
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = depthFormat;
    info.extent = {extent.width, extent.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkResult result = vkCreateImage(device, &info, nullptr, &depthImage);
    if (result != VK_SUCCESS) {
        Report("vkCreateImage (depth)", result);
        depthImage = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, depthImage, &requirements);
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    // Device-local memory where there is some, else any type the image accepts.
    uint32_t typeIndex = FindMemoryTypeIndex(memory, requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (typeIndex == UINT32_MAX) typeIndex = FindMemoryTypeIndex(memory, requirements.memoryTypeBits, 0);
    if (typeIndex == UINT32_MAX) {
        std::printf("[VulkanSurface] no memory type fits the depth buffer\n");
        return false;
    }
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = typeIndex;
    result = vkAllocateMemory(device, &allocate, nullptr, &depthMemory);
    if (result != VK_SUCCESS) {
        Report("vkAllocateMemory (depth)", result);
        depthMemory = VK_NULL_HANDLE;
        return false;
    }
    // Each depth image has its own allocation, bound at offset 0.
    vkBindImageMemory(device, depthImage, depthMemory, 0);

    VkImageViewCreateInfo view{};

    view.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    view.image = depthImage;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = depthFormat;
    view.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT, 0, 1, 0, 1};
    result = vkCreateImageView(device, &view, nullptr, &depthView);
    if (result != VK_SUCCESS) {
        Report("vkCreateImageView (depth)", result);
        depthView = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool GVulkanSurface::Impl::CreateFramebuffers() {
    framebuffers.assign(imageCount, VK_NULL_HANDLE);
    for (uint32_t i = 0; i < imageCount; ++i) {
        // With depth off, depthView is null, and the attachment count of 1 means only the colour
        // view is read.
        VkImageView views[2] = {imageViews[i], depthView};
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass;
        info.attachmentCount = wantsDepth ? 2 : 1;
        info.pAttachments = views;
        info.width = extent.width;
        info.height = extent.height;
        info.layers = 1;
        VkResult result = vkCreateFramebuffer(device, &info, nullptr, &framebuffers[i]);
        if (result != VK_SUCCESS) {
            Report("vkCreateFramebuffer", result);
            framebuffers[i] = VK_NULL_HANDLE;
            return false;
        }
    }
    return true;
}

bool GVulkanSurface::Impl::CreateCommandsAndSync() {
    VkCommandPoolCreateInfo pool{};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The reset flag lets BeginFrame reset one image's command buffer at a time instead of the
    // whole pool.
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = queueFamily;
    VkResult result = vkCreateCommandPool(device, &pool, nullptr, &commandPool);
    if (result != VK_SUCCESS) {
        Report("vkCreateCommandPool", result);
        commandPool = VK_NULL_HANDLE;
        return false;
    }
    // One command buffer, acquire semaphore, render-done semaphore and slot fence per image. They
    // are built once, since a rebuild keeps the image count.
    commandBuffers.assign(imageCount, VK_NULL_HANDLE);
    VkCommandBufferAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = commandPool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = imageCount;
    result = vkAllocateCommandBuffers(device, &allocate, commandBuffers.data());
    if (result != VK_SUCCESS) {
        Report("vkAllocateCommandBuffers", result);
        commandBuffers.assign(imageCount, VK_NULL_HANDLE);
        return false;
    }

    VkSemaphoreCreateInfo semaphore{};

    semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    VkFenceCreateInfo fence{};
    fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    fence.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    acquireSemaphores.assign(imageCount, VK_NULL_HANDLE);
    slotFences.assign(imageCount, VK_NULL_HANDLE);
    renderDoneSemaphores.assign(imageCount, VK_NULL_HANDLE);
    imageFences.assign(imageCount, VK_NULL_HANDLE);
    for (uint32_t i = 0; i < imageCount; ++i) {
        if (vkCreateSemaphore(device, &semaphore, nullptr, &acquireSemaphores[i]) != VK_SUCCESS ||
            vkCreateSemaphore(device, &semaphore, nullptr, &renderDoneSemaphores[i]) != VK_SUCCESS ||
            vkCreateFence(device, &fence, nullptr, &slotFences[i]) != VK_SUCCESS) {
            std::printf("[VulkanSurface] cannot create frame synchronisation objects\n");
            return false;
        }
    }
    return true;
}

// The order matters. The render pass needs depthFormat from CreateDevice, depth needs the extent
// from the swap chain, framebuffers need the views and the render pass, and the command buffers
// need imageCount. On any failure the objects already made stay for Release.
bool GVulkanSurface::Impl::Create(SDL_Window* sdlWindow, bool depth) {
    window = sdlWindow;
    wantsDepth = depth;
    if (!CreateInstance() || !PickDevice() || !CreateDevice()) return false;
    if (wantsDepth && depthFormat == VK_FORMAT_UNDEFINED) {
        std::printf("[VulkanSurface] no depth format is supported\n");
        return false;
    }
    if (!CreateRenderPass()) return false;
    if (!CreateSwapchain(VK_NULL_HANDLE) || !CreateDepth() || !CreateFramebuffers()) return false;
    return CreateCommandsAndSync();
}

// Leaves the swap chain handle itself in place so RebuildSwapchain can pass it as oldSwapchain.
// The image handles belong to the swap chain and are only forgotten here.
void GVulkanSurface::Impl::DestroySwapchainParts() {
    for (VkFramebuffer& framebuffer : framebuffers)
        if (framebuffer) vkDestroyFramebuffer(device, framebuffer, nullptr);
    framebuffers.clear();
    for (VkImageView& view : imageViews)
        if (view) vkDestroyImageView(device, view, nullptr);
    imageViews.clear();
    images.clear();
    if (depthView) vkDestroyImageView(device, depthView, nullptr);
    if (depthImage) vkDestroyImage(device, depthImage, nullptr);
    if (depthMemory) vkFreeMemory(device, depthMemory, nullptr);
    depthView = VK_NULL_HANDLE;
    depthImage = VK_NULL_HANDLE;
    depthMemory = VK_NULL_HANDLE;
}

bool GVulkanSurface::Impl::RebuildSwapchain() {
    // Waits for the device so no submitted frame still uses the framebuffers or depth image
    // destroyed next.
    vkDeviceWaitIdle(device);
    DestroySwapchainParts();
    VkSwapchainKHR previous = swapchain;
    swapchain = VK_NULL_HANDLE;
    const bool rebuilt = CreateSwapchain(previous) && CreateDepth() && CreateFramebuffers();
    swapchainStale = !rebuilt;
    // Only a successful rebuild notifies, and the event carries the new extent, so responders can
    // resize resources that depend on it.
    if (rebuilt) Notify(I::GVulkanSurfaceInterface::Events::SWAPCHAIN_REBUILT);
    return rebuilt;
}

void GVulkanSurface::Impl::Notify(I::GVulkanSurfaceInterface::Events event) {
    // The event data is built from the extent at the time of the call; for SURFACE_RELEASING that
    // is the last swap chain size.
    I::GVulkanSurfaceInterface::EVENT_DATA data{1, {extent.width, extent.height}};
    GEvent message;
    message.Write(event, data);
    events.Push(message);
}

// Waits for the device, then destroys in reverse order of creation: sync objects, the pool (which
// frees its command buffers), the capture buffer, the swap chain parts, the swap chain, the render
// pass and the device, and last the surface and instance. Each handle is nulled, so a second call
// finds nothing left to destroy.
void GVulkanSurface::Impl::Release() {
    if (device) {
        vkDeviceWaitIdle(device);
        for (VkSemaphore s : acquireSemaphores)
            if (s) vkDestroySemaphore(device, s, nullptr);
        for (VkSemaphore s : renderDoneSemaphores)
            if (s) vkDestroySemaphore(device, s, nullptr);
        for (VkFence f : slotFences)
            if (f) vkDestroyFence(device, f, nullptr);
        acquireSemaphores.clear();
        renderDoneSemaphores.clear();
        slotFences.clear();
        imageFences.clear();
        if (commandPool) vkDestroyCommandPool(device, commandPool, nullptr);
        commandPool = VK_NULL_HANDLE;
        DestroyCaptureBuffer();
        commandBuffers.clear();
        DestroySwapchainParts();
        if (swapchain) vkDestroySwapchainKHR(device, swapchain, nullptr);
        swapchain = VK_NULL_HANDLE;
        if (renderPass) vkDestroyRenderPass(device, renderPass, nullptr);
        renderPass = VK_NULL_HANDLE;
        vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
    }
    if (instance) {
        if (surface) vkDestroySurfaceKHR(instance, surface, nullptr);
        surface = VK_NULL_HANDLE;
        vkDestroyInstance(instance, nullptr);
        instance = VK_NULL_HANDLE;
    }
    physicalDevice = VK_NULL_HANDLE;
    queue = VK_NULL_HANDLE;
    // With the device gone, every query and frame call fails its device check; frameOpen is
    // cleared as well.
    frameOpen = false;
    window = nullptr;
}

bool GVulkanSurface::Impl::PrepareCaptureBuffer() {
    if (!canCapture) return false;
    // Four bytes per pixel of the B8G8R8A8 image, tightly packed. Example: 1280x720 needs
    // 3,686,400 bytes.
    const VkDeviceSize size = static_cast<VkDeviceSize>(extent.width) * extent.height * 4;
    // The buffer is reused while the extent is unchanged and rebuilt after a resize.
    if (captureBuffer && captureSize == size) return true;
    DestroyCaptureBuffer();
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &captureBuffer) != VK_SUCCESS) {
        captureBuffer = VK_NULL_HANDLE;
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, captureBuffer, &requirements);
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    // Host-visible, coherent memory lets PresentFrame map it and read without an explicit
    // invalidate.
    const VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    const uint32_t typeIndex = FindMemoryTypeIndex(memory, requirements.memoryTypeBits, wanted);
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = typeIndex;
    if (typeIndex == UINT32_MAX || vkAllocateMemory(device, &allocate, nullptr, &captureMemory) != VK_SUCCESS) {
        captureMemory = VK_NULL_HANDLE;
        // On failure the buffer is destroyed too, so the next request starts fresh.
        DestroyCaptureBuffer();
        return false;
    }
    vkBindBufferMemory(device, captureBuffer, captureMemory, 0);
    captureSize = size;
    return true;
}

void GVulkanSurface::Impl::DestroyCaptureBuffer() {
    // Handles that are already null are skipped, so this runs both from Release and before every
    // reallocation.
    if (captureBuffer) vkDestroyBuffer(device, captureBuffer, nullptr);
    if (captureMemory) vkFreeMemory(device, captureMemory, nullptr);
    captureBuffer = VK_NULL_HANDLE;
    captureMemory = VK_NULL_HANDLE;
    captureSize = 0;
}

// After the render pass the image waits in the present layout: copy it out and put it back.
void GVulkanSurface::Impl::RecordCapture(VkCommandBuffer commands) {
    // Must be recorded after vkCmdEndRenderPass: the image reaches the present layout only at the
    // end of the pass.
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.oldLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = images[currentImage];
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // Zero row length and image height in the region mean the buffer rows are packed at width * 4
    // bytes.
    region.imageExtent = {extent.width, extent.height, 1};
    vkCmdCopyImageToBuffer(commands, images[currentImage], VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, captureBuffer, 1,
                           &region);
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    barrier.dstAccessMask = 0;
    barrier.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &barrier);
    // Makes the copy's writes visible to the host reads PresentFrame does after waiting for the
    // queue.
    VkBufferMemoryBarrier toHost{};
    toHost.sType = VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER;
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    toHost.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.buffer = captureBuffer;
    toHost.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1,
                         &toHost, 0, nullptr);
}

// ---- the handle ----

GVulkanSurface::GVulkanSurface() = default;
GVulkanSurface::~GVulkanSurface() = default;
GVulkanSurface::GVulkanSurface(const GVulkanSurface&) = default;
GVulkanSurface::GVulkanSurface(GVulkanSurface&&) noexcept = default;
GVulkanSurface& GVulkanSurface::operator=(const GVulkanSurface&) = default;
GVulkanSurface& GVulkanSurface::operator=(GVulkanSurface&&) noexcept = default;

// A strong handle returns its own pointer. A weak handle locks, and gets null once every strong
// handle is gone.
std::shared_ptr<GVulkanSurface::Impl> GVulkanSurface::Lock() const {
    if (strong) return strong;
    return weak.lock();
}

// The returned handle does not keep the surface alive. A weak handle passes on its own weak
// pointer, and an empty handle passes on an empty one.
GVulkanSurface GVulkanSurface::WeakReference() const {
    GVulkanSurface handle;
    handle.weak = strong ? std::weak_ptr<Impl>(strong) : weak;
    return handle;
}

// False after the close listener has released the Vulkan objects, even while the Impl itself still
// exists.
bool GVulkanSurface::IsAlive() const {
    auto impl = Lock();
    return impl && impl->device != VK_NULL_HANDLE;
}

GReturn GVulkanSurface::Init(const SYSTEM::GWindow& window, unsigned long long initFlags) {
    SDL_Window* sdlWindow = window.GetSDLWindow();
    if (!sdlWindow) return Fail();
    // A software Vulkan driver allocates and frees large blocks for every frame; by default the
    // C library returns them to the kernel each time, and faulting the pages in again costs
    // several times more than drawing the frame. Keep them in the process instead.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // If Create fails, this local pointer is the only owner, so the destructor's Release cleans up
    // whatever was made.
    auto impl = std::make_shared<Impl>();
    if (!impl->Create(sdlWindow, (initFlags & DEPTH_BUFFER_SUPPORT) != 0)) return Fail();

    // The window runs this from inside its pump, before the SDL window goes. Holding a strong
    // reference for the call keeps the surface alive while its responders run, even when one
    // of them removes the component that owned the last other handle.
    std::weak_ptr<Impl> weakImpl = impl;
    SYSTEM::GWindow windowCopy = window;
    // The check reports true only while the last BeginFrame could not start a frame, and false
    // once the surface is gone.
    windowCopy.AddShowCheck(weakImpl, [weakImpl]() {
        std::shared_ptr<Impl> self = weakImpl.lock();
        return self && self->lastFrameMissed;
    });
    windowCopy.AddCloseListener([weakImpl]() {
        std::shared_ptr<Impl> self = weakImpl.lock();
        if (!self || !self->device) return;
        // Responders hear SURFACE_RELEASING before Release, while the device still exists, so they
        // can destroy their own Vulkan objects first.
        self->Notify(I::GVulkanSurfaceInterface::Events::SURFACE_RELEASING);
        self->Release();
    });
    // Init turns this handle into a strong owner and drops any weak reference it held.
    strong = std::move(impl);
    weak.reset();
    return Ok();
}

GReturn GVulkanSurface::QueryAspectRatio(float& aspectRatio) const {
    auto impl = Lock();
    if (!impl || !impl->device) return Fail();
    VkExtent2D size = impl->DrawableSize();
    // Falls back to the swap chain extent when the window is hidden or minimised. Example:
    // 1280x720 gives 1.7778.
    if (size.width == 0 || size.height == 0) size = impl->extent;
    if (size.height == 0) return Fail();
    aspectRatio = static_cast<float>(size.width) / static_cast<float>(size.height);
    return Ok();
}

// Each generated query fails on an empty handle or a released surface, and otherwise copies the
// one field.
#define VEXBANE_SURFACE_QUERY(Name, Type, field)    \
    GReturn GVulkanSurface::Name(Type& out) const { \
        auto impl = Lock();                         \
        if (!impl || !impl->device) return Fail();  \
        out = impl->field;                          \
        return Ok();                                \
    }
VEXBANE_SURFACE_QUERY(QueryVkInstance, VkInstance, instance)
VEXBANE_SURFACE_QUERY(QueryVkPhysicalDevice, VkPhysicalDevice, physicalDevice)
VEXBANE_SURFACE_QUERY(QueryVkDevice, VkDevice, device)
VEXBANE_SURFACE_QUERY(QueryVkRenderPass, VkRenderPass, renderPass)
VEXBANE_SURFACE_QUERY(QueryQueueFamilyIndex, uint32_t, queueFamily)
VEXBANE_SURFACE_QUERY(QueryImageCount, unsigned int, imageCount)
VEXBANE_SURFACE_QUERY(QueryCurrentImage, unsigned int, currentImage)
VEXBANE_SURFACE_QUERY(QuerySwapchainExtent, VkExtent2D, extent)
#undef VEXBANE_SURFACE_QUERY

GReturn GVulkanSurface::QueryCommandBuffer(unsigned int imageIndex, VkCommandBuffer& commandBuffer) const {
    auto impl = Lock();
    // Indices are checked against the command buffer count, which equals imageCount.
    if (!impl || !impl->device || imageIndex >= impl->commandBuffers.size()) return Fail();
    commandBuffer = impl->commandBuffers[imageIndex];
    return Ok();
}

GReturn GVulkanSurface::BeginFrame(unsigned int clearValueCount, const VkClearValue* clearValues) {
    auto impl = Lock();
    if (!impl || !impl->device || impl->frameOpen) return Fail();
    Impl& s = *impl;
    // Until a frame starts again the window's pump waits for events instead of spinning.
    s.lastFrameMissed = true;

    // A hidden or minimised window has nothing to draw into: skip the frame, keep the swap chain.
    const VkExtent2D size = s.DrawableSize();
    if (size.width == 0 || size.height == 0) return Fail();
    // A size change or a stale flag rebuilds before acquiring, so the new image matches the
    // window.
    if (s.swapchainStale || size.width != s.extent.width || size.height != s.extent.height) {
        if (!s.RebuildSwapchain()) return Fail();
    }

    // Waits until the submission that last used this slot has finished, so its acquire semaphore
    // and fence can be used again.
    vkWaitForFences(s.device, 1, &s.slotFences[s.slot], VK_TRUE, UINT64_MAX);
    uint32_t image = 0;
    VkResult result =
        vkAcquireNextImageKHR(s.device, s.swapchain, UINT64_MAX, s.acquireSemaphores[s.slot], VK_NULL_HANDLE, &image);
    // Marks the swap chain stale and skips this frame; the next BeginFrame rebuilds it.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        s.swapchainStale = true;
        return Fail();
    }
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR) {
        Report("vkAcquireNextImageKHR", result);
        return Fail();
    }
    // A suboptimal image is still drawn this frame; the rebuild waits for the next call.
    if (result == VK_SUBOPTIMAL_KHR) s.swapchainStale = true;

    // The image's previous frame must be finished before its command buffer and per-image
    // buffers are reused.
    if (s.imageFences[image] != VK_NULL_HANDLE && s.imageFences[image] != s.slotFences[s.slot])
        vkWaitForFences(s.device, 1, &s.imageFences[image], VK_TRUE, UINT64_MAX);
    // Records which fence guards this image, so a later frame acquiring the same image through
    // another slot waits for it.
    s.imageFences[image] = s.slotFences[s.slot];
    // The fence is reset only after a successful acquire; resetting it before a failed acquire
    // would leave it unsignalled, and the next wait on this slot would never return.
    vkResetFences(s.device, 1, &s.slotFences[s.slot]);
    s.currentImage = image;

    VkCommandBuffer commands = s.commandBuffers[image];
    vkResetCommandBuffer(commands, 0);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);

    VkRenderPassBeginInfo pass{};

    pass.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    pass.renderPass = s.renderPass;
    pass.framebuffer = s.framebuffers[image];
    pass.renderArea = {{0, 0}, s.extent};
    // Example: two clear values with depth off pass only the first; with depth on, the second
    // clears the depth attachment.
    pass.clearValueCount = std::min(clearValueCount, s.wantsDepth ? 2u : 1u);
    pass.pClearValues = clearValues;
    vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    s.frameOpen = true;
    s.lastFrameMissed = false;
    return Ok();
}

GReturn GVulkanSurface::PresentFrame(bool verticalSync) {
    auto impl = Lock();
    if (!impl || !impl->device || !impl->frameOpen) return Fail();
    Impl& s = *impl;
    // Cleared first so even a failed submit lets the next BeginFrame run.
    s.frameOpen = false;
    VkCommandBuffer commands = s.commandBuffers[s.currentImage];
    vkCmdEndRenderPass(commands);
    // A capture is recorded only when one was requested and the buffer could be prepared;
    // otherwise the request stays pending.
    const bool capturing = s.captureRequested && s.PrepareCaptureBuffer();
    if (capturing) s.RecordCapture(commands);
    vkEndCommandBuffer(commands);

    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &s.acquireSemaphores[s.slot];
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &s.renderDoneSemaphores[s.currentImage];
    // The submit waits on the slot's acquire semaphore at colour output and signals the image's
    // render-done semaphore, which the present waits on. The slot fence tells BeginFrame when the
    // slot is free.
    VkResult result = vkQueueSubmit(s.queue, 1, &submit, s.slotFences[s.slot]);
    // The slot advances even when the submit fails.
    s.slot = (s.slot + 1) % s.imageCount;
    if (result != VK_SUCCESS) {
        Report("vkQueueSubmit", result);
        return Fail();
    }
    if (capturing) {
        // A capture stalls the frame until the queue is idle, so the buffer holds the finished
        // copy before it is read.
        vkQueueWaitIdle(s.queue);
        void* mapped = nullptr;
        // If mapping fails, the request stays set and the next frame captures again.
        if (vkMapMemory(s.device, s.captureMemory, 0, s.captureSize, 0, &mapped) == VK_SUCCESS) {
            const auto* bytes = static_cast<const uint8_t*>(mapped);
            s.capturePixels.assign(bytes, bytes + s.captureSize);
            vkUnmapMemory(s.device, s.captureMemory);
            s.captureExtent = s.extent;
            s.captureReady = true;
            s.captureRequested = false;
        }
    }

    VkPresentInfoKHR present{};

    present.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    present.waitSemaphoreCount = 1;
    present.pWaitSemaphores = &s.renderDoneSemaphores[s.currentImage];
    present.swapchainCount = 1;
    present.pSwapchains = &s.swapchain;
    present.pImageIndices = &s.currentImage;
    result = vkQueuePresentKHR(s.queue, &present);
    // Both results mark the swap chain stale, so the next BeginFrame rebuilds; suboptimal still
    // counts as presented.
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) s.swapchainStale = true;

    if (verticalSync) {
        const Clock::time_point now = Clock::now();
        // Example with period P: a frame finishing before nextPresent sleeps until it and moves it
        // on by P. One arriving up to P late does not sleep but still moves it by P, which keeps
        // the cadence. One more than P late starts a new cadence at now + P.
        if (s.nextPresent == Clock::time_point{} || now > s.nextPresent + kFramePeriod) {
            s.nextPresent = now + kFramePeriod;  // first frame, or far behind: start a new cadence
        } else {
            std::this_thread::sleep_until(s.nextPresent);
            s.nextPresent += kFramePeriod;
        }
    }
    return (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) ? Ok() : Fail();
}

GReturn GVulkanSurface::RequestCapture() {
    auto impl = Lock();
    if (!impl || !impl->device) return Fail();
    // The request stays pending until PresentFrame manages to capture. Pixels of an earlier
    // capture that were never taken stay in capturePixels until the next one overwrites them.
    impl->captureRequested = true;
    impl->captureReady = false;
    return Ok();
}

bool GVulkanSurface::TakeCapture(std::vector<uint8_t>& bgraPixels, VkExtent2D& extent) {
    auto impl = Lock();
    // Needs no device, so a capture finished before the surface was released can still be taken.
    if (!impl || !impl->captureReady) return false;
    // The pixels are moved out, and a second call returns false until another capture completes.
    bgraPixels = std::move(impl->capturePixels);
    impl->capturePixels.clear();
    extent = impl->captureExtent;
    impl->captureReady = false;
    return true;
}

GReturn GVulkanSurface::Register(const CORE::GEventResponder& responder) {
    auto impl = Lock();
    if (!impl) return Fail();
    // Fails only on an empty handle. The generator holds the responder weakly, so the caller must
    // keep its own handle to keep receiving events.
    return impl->events.Register(responder);
}

GReturn GVulkanSurface::AddResponder(const CORE::GEventResponder& responder) { return Register(responder); }

}  // namespace GRAPHICS
}  // namespace GW
