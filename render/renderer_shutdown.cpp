// Renderer shutdown: releases everything the renderer created, with a running commentary.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <iostream>

#include "components/DRAW.h"
#include "render/renderer_systems.h"

void ShutdownVulkanRenderer(entt::registry& registry, entt::entity entity) {
    auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
    // Kept as a local copy, so every call below uses the same device even after the renderer
    // record is looked up again.
    const VkDevice device = renderer.device;
    // The start-up always leaves a texture record; without one there is simply nothing to free.
    DRAW::TextureData noTexture{};
    // Without a texture record, the reference falls back to the empty local one: every handle in
    // it is null, so each texture step below is skipped.
    auto* textureRecord = registry.try_get<DRAW::TextureData>(entity);
    DRAW::TextureData& texture = textureRecord ? *textureRecord : noTexture;

    std::cout << "[VulkanRenderer] Starting cleanup..." << std::endl;
    // Waiting first means no queued frame still uses anything destroyed below.
    if (device) vkDeviceWaitIdle(device);  // the shutdown goes on whatever the device reports

    std::cout << "[VulkanRenderer] Removing texture from ImGui..." << std::endl;
    // The texture is removed while the UI back end is still running; after the shutdown below its
    // registration could no longer be dropped.
    if (texture.textureId) {
        ImGui_ImplVulkan_RemoveTexture(texture.textureId);
        texture.textureId = VK_NULL_HANDLE;
    }

    std::cout << "[VulkanRenderer] Shutting down ImGui..." << std::endl;
    if (ImGui::GetCurrentContext()) {
        // The back end is shut down only if it was initialised, since a start-up that stopped
        // earlier leaves a context without it.
        if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplVulkan_Shutdown();
        ImGui::DestroyContext();
    }

    std::cout << "[VulkanRenderer] Cleaning up texture resources..." << std::endl;
    if (texture.stagingMemory) vkFreeMemory(device, texture.stagingMemory, nullptr);
    if (texture.stagingBuffer) vkDestroyBuffer(device, texture.stagingBuffer, nullptr);
    if (texture.sampler) vkDestroySampler(device, texture.sampler, nullptr);
    if (texture.imageView) vkDestroyImageView(device, texture.imageView, nullptr);
    if (texture.image) vkDestroyImage(device, texture.image, nullptr);
    if (texture.imageMemory) vkFreeMemory(device, texture.imageMemory, nullptr);

    std::cout << "[VulkanRenderer] Destroying ImGui descriptor pool..." << std::endl;
    // This pool goes only after the back end has shut down, since the back end's descriptor sets
    // were allocated from it.
    if (renderer.imguiDescriptorPool) {
        vkDestroyDescriptorPool(device, renderer.imguiDescriptorPool, nullptr);
        renderer.imguiDescriptorPool = VK_NULL_HANDLE;
    }

    std::cout << "[VulkanRenderer] Destroying command pool..." << std::endl;
    if (texture.commandPool) vkDestroyCommandPool(device, texture.commandPool, nullptr);

    std::cout << "[VulkanRenderer] Removing buffer components..." << std::endl;
    // Their destruction systems free the GPU buffers while the renderer (and its device) is
    // still on the entity.
    registry.remove<DRAW::VulkanIndexBuffer>(entity);
    registry.remove<DRAW::VulkanVertexBuffer>(entity);
    registry.remove<DRAW::VulkanGPUInstanceBuffer>(entity);
    registry.remove<DRAW::VulkanUniformBuffer>(entity);

    std::cout << "[VulkanRenderer] Destroying descriptor resources..." << std::endl;
    // The record is looked up again because the buffer removals ran their destruction systems in
    // between.
    auto& ending = registry.get<DRAW::VulkanRenderer>(entity);
    if (ending.descriptorSetLayout) vkDestroyDescriptorSetLayout(device, ending.descriptorSetLayout, nullptr);
    if (ending.descriptorPool) vkDestroyDescriptorPool(device, ending.descriptorPool, nullptr);

    std::cout << "[VulkanRenderer] Destroying shaders and pipeline..." << std::endl;
    // Each handle is checked on its own, so a start-up that stopped partway frees only what it
    // made.
    if (ending.vertexShader) vkDestroyShaderModule(device, ending.vertexShader, nullptr);
    if (ending.fragmentShader) vkDestroyShaderModule(device, ending.fragmentShader, nullptr);
    if (ending.pipelineLayout) vkDestroyPipelineLayout(device, ending.pipelineLayout, nullptr);
    if (ending.pipeline) vkDestroyPipeline(device, ending.pipeline, nullptr);

    std::cout << "[VulkanRenderer] Cleanup complete" << std::endl;
}
