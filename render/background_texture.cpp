// The background image as a sampled Vulkan image, registered with the UI back end.
#include <imgui.h>
#include <imgui_impl_vulkan.h>
#include <stb/stb_image.h>

#include <climits>
#include <cstring>
#include <iostream>
#include <string>

#include "components/DRAW.h"
#include "platform/file_read.h"
#include "platform/terminal_text.h"
#include "render/image_decoder_limit.h"
#include "render/VulkanBuffers.h"
#include "render/renderer_systems.h"

bool ImageFitsDevice(VkPhysicalDevice physicalDevice, int width, int height) {
    VkImageFormatProperties limits{};
    if (vkGetPhysicalDeviceImageFormatProperties(
            physicalDevice, VK_FORMAT_R8G8B8A8_UNORM, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL,
            VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT, 0, &limits) != VK_SUCCESS) {
        return false;
    }
    const VkDeviceSize bytes = static_cast<VkDeviceSize>(width) * 4 * static_cast<VkDeviceSize>(height);
    return width > 0 && height > 0 && static_cast<uint32_t>(width) <= limits.maxExtent.width &&
           static_cast<uint32_t>(height) <= limits.maxExtent.height && bytes <= limits.maxResourceSize;
}

namespace {

// The game goes on without the image, so the player who put a damaged one there would
// otherwise never learn why it does not show.
bool NotLoaded(const char* path, const std::string& reason, DRAW::TextureData* texture) {
    texture->width = 0;
    texture->height = 0;
    std::cout << "[VulkanRenderer] Background image \"" << VisiblyEscaped(path) << "\" could not be loaded: " << reason
              << "; drawing without a background instead" << std::endl;
    return false;
}

bool NotDecoded(const char* path, DRAW::TextureData* texture) {
    const char* why = stbi_failure_reason();
    return NotLoaded(path, std::string("cannot be decoded (") + (why ? why : "no reason given") + ")", texture);
}

}  // namespace

bool LoadImageTexture(entt::registry& registry, entt::entity* entity, const char* path, DRAW::TextureData* texture) {
    texture->channels = 4;
    // Read whole first: a named pipe or a folder of that name is an image that cannot be read,
    // not one to wait on for ever. The decoder takes an int length.
    std::string file;
    const FileRead read = ReadWholeFile(path, file);
    if (read.error != 0) return NotLoaded(path, read.reason, texture);
    if (file.size() > static_cast<std::size_t>(INT_MAX)) return NotLoaded(path, "too large to decode", texture);
    const auto* bytes = reinterpret_cast<const stbi_uc*>(file.data());
    const int length = static_cast<int>(file.size());
    // The size from the header, before the decoder allocates room for every pixel: a few
    // hundred kilobytes of PNG can claim 20000 by 20000, 1.6 GB decoded.
    int width = 0;
    int height = 0;
    int fileChannels = 0;
    if (!stbi_info_from_memory(bytes, length, &width, &height, &fileChannels)) return NotDecoded(path, texture);
    const auto& renderer = registry.get<DRAW::VulkanRenderer>(*entity);
    // An image larger than the device can hold would be handed to Vulkan regardless.
    if (!ImageFitsDevice(renderer.physicalDevice, width, height)) {
        return NotLoaded(path, "larger than the device can hold", texture);
    }
    stbi_uc* pixels = nullptr;
    {
        // What the PNG decoder grows is its compressed data (at most the file) and the rows it
        // inflates (at most eight bytes a pixel, four 16-bit channels, and a few bytes a row for
        // the filter bytes of the interlaced passes), each to twice that as it doubles a buffer
        // that runs short; and its first buffer is 4 KiB however small the image. A stream
        // that inflates past that is not the image its header gives.
        const std::size_t rows = (8 * static_cast<std::size_t>(width) + 4) * static_cast<std::size_t>(height);
        const ImageDecoderGrowthLimit limit(2 * (file.size() + rows) + 65536);
        pixels = stbi_load_from_memory(bytes, length, &texture->width, &texture->height, &fileChannels, 4);
    }
    if (!pixels) return NotDecoded(path, texture);

    VkDevice device = renderer.device;
    const VkDeviceSize byteSize = static_cast<VkDeviceSize>(texture->width) * 4 * texture->height;
    const VkExtent3D extent{static_cast<uint32_t>(texture->width), static_cast<uint32_t>(texture->height), 1};

    // The image is decoration: when the memory for it cannot be had (a limit on the address
    // space, a full device), what was made for it goes again and the game goes on without it.
    // Any other failure stops the program as every other step here does. The steps that take
    // the image's memory come first, so that only they have anything to release.
    VkResult shortOfMemory = VK_SUCCESS;
    const auto made = [&shortOfMemory](VkResult result, const char* call) {
        if (result == VK_ERROR_OUT_OF_HOST_MEMORY || result == VK_ERROR_OUT_OF_DEVICE_MEMORY) {
            shortOfMemory = result;
            return false;
        }
        VkResultCheck(result, call);
        return true;
    };
    const auto withoutTheImage = [&] {
        if (texture->stagingBuffer) vkDestroyBuffer(device, texture->stagingBuffer, nullptr);
        if (texture->stagingMemory) vkFreeMemory(device, texture->stagingMemory, nullptr);
        if (texture->image) vkDestroyImage(device, texture->image, nullptr);
        if (texture->imageMemory) vkFreeMemory(device, texture->imageMemory, nullptr);
        texture->stagingBuffer = VK_NULL_HANDLE;
        texture->stagingMemory = VK_NULL_HANDLE;
        texture->image = VK_NULL_HANDLE;
        texture->imageMemory = VK_NULL_HANDLE;
        stbi_image_free(pixels);
        return NotLoaded(path, "not enough memory for it (VkResult = " + std::to_string(shortOfMemory) + ")", texture);
    };

    VkImageCreateInfo imageInfo{};

    imageInfo.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    imageInfo.extent = extent;
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (!made(vkCreateImage(device, &imageInfo, nullptr, &texture->image), "vkCreateImage")) return withoutTheImage();

    VkMemoryRequirements imageNeeds{};
    vkGetImageMemoryRequirements(device, texture->image, &imageNeeds);
    const uint32_t imageType =
        FindMemoryType(registry, *entity, imageNeeds.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (imageType == UINT32_MAX) {
        // An invalid type index must never reach the allocation.
        std::cout << "[VulkanRenderer] No memory type fits the background image" << std::endl;
        stbi_image_free(pixels);
        return false;
    }
    VkMemoryAllocateInfo imageAllocate{};
    imageAllocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    imageAllocate.allocationSize = imageNeeds.size;
    imageAllocate.memoryTypeIndex = imageType;
    if (!made(vkAllocateMemory(device, &imageAllocate, nullptr, &texture->imageMemory), "vkAllocateMemory") ||
        !made(vkBindImageMemory(device, texture->image, texture->imageMemory, 0), "vkBindImageMemory")) {
        return withoutTheImage();
    }

    if (!made(CreateGpuBuffer(renderer.physicalDevice, device, byteSize, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                              VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, &texture->stagingBuffer, &texture->stagingMemory),
              "CreateGpuBuffer")) {
        return withoutTheImage();
    }
    void* mapped = nullptr;
    if (!made(vkMapMemory(device, texture->stagingMemory, 0, byteSize, 0, &mapped), "vkMapMemory")) {
        return withoutTheImage();
    }
    std::memcpy(mapped, pixels, byteSize);
    // The memory may not be coherent; a flush must cover whole atoms, so flush all of it.
    VkMappedMemoryRange range{};
    range.sType = VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE;
    range.memory = texture->stagingMemory;
    range.offset = 0;
    range.size = VK_WHOLE_SIZE;
    VkResultCheck(vkFlushMappedMemoryRanges(device, 1, &range), "vkFlushMappedMemoryRanges");
    vkUnmapMemory(device, texture->stagingMemory);
    stbi_image_free(pixels);

    VkImageViewCreateInfo viewInfo{};

    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = texture->image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkResultCheck(vkCreateImageView(device, &viewInfo, nullptr, &texture->imageView), "vkCreateImageView");

    VkSamplerCreateInfo samplerInfo{};

    samplerInfo.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    samplerInfo.magFilter = VK_FILTER_LINEAR;
    samplerInfo.minFilter = VK_FILTER_LINEAR;
    samplerInfo.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    samplerInfo.addressModeU = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.addressModeV = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    samplerInfo.mipLodBias = 0.0f;
    samplerInfo.anisotropyEnable = VK_FALSE;
    samplerInfo.maxAnisotropy = 1.0f;
    samplerInfo.compareEnable = VK_FALSE;
    samplerInfo.minLod = -1000.0f;
    samplerInfo.maxLod = 1000.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    samplerInfo.unnormalizedCoordinates = VK_FALSE;
    VkResultCheck(vkCreateSampler(device, &samplerInfo, nullptr, &texture->sampler), "vkCreateSampler");

    texture->textureId =
        ImGui_ImplVulkan_AddTexture(texture->sampler, texture->imageView, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);

    const uint32_t queueFamily = ImGui_ImplVulkanH_SelectQueueFamilyIndex(renderer.physicalDevice);
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT | VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = queueFamily;
    VkResultCheck(vkCreateCommandPool(device, &poolInfo, nullptr, &texture->commandPool), "vkCreateCommandPool");

    VkCommandBufferAllocateInfo allocate{};

    allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    allocate.commandPool = texture->commandPool;
    allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocate.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkResultCheck(vkAllocateCommandBuffers(device, &allocate, &commands), "vkAllocateCommandBuffers");
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResultCheck(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");

    VkImageMemoryBarrier toTransfer{};

    toTransfer.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    toTransfer.srcAccessMask = 0;
    toTransfer.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toTransfer.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toTransfer.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toTransfer.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTransfer.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTransfer.image = texture->image;
    toTransfer.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_HOST_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &toTransfer);

    VkBufferImageCopy region{};
    region.bufferOffset = 0;
    region.bufferRowLength = 0;
    region.bufferImageHeight = 0;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {0, 0, 0};
    region.imageExtent = extent;
    vkCmdCopyBufferToImage(commands, texture->stagingBuffer, texture->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                           &region);

    VkImageMemoryBarrier toShader = toTransfer;
    toShader.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toShader.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    toShader.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toShader.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr,
                         0, nullptr, 1, &toShader);

    VkQueue queue = VK_NULL_HANDLE;
    vkGetDeviceQueue(device, queueFamily, 0, &queue);
    VkResultCheck(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    VkResultCheck(vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE), "vkQueueSubmit");
    VkResultCheck(vkDeviceWaitIdle(device), "vkDeviceWaitIdle");
    return true;
}
