// One frame: every visible mesh with one indexed draw, then the screens in the same pass.
#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <iostream>
#include <vector>

#include "GW/GWindow.h"
#include "app/connectors.h"
#include "components/DRAW.h"
#include "render/renderer_systems.h"
#include "ui/ui_manager.h"

namespace {

// The draw set: meshes with geometry and an instance record that are not hidden. The group
// keeps both arrays in one order, so sorting it once gives the draw order of both.
auto DrawSet(entt::registry& registry) {
    return registry.group<DRAW::GeometryData, DRAW::GPUInstance>(entt::get<>, entt::exclude<DRAW::DoNotRender>);
}

void SortByFirstIndex(entt::registry& registry) {
    DrawSet(registry).sort<DRAW::GeometryData>(
        [](const DRAW::GeometryData& a, const DRAW::GeometryData& b) { return a.indexStart < b.indexStart; });
}

}  // namespace

void GatherInstances(entt::registry& registry, entt::entity entity) {
    SortByFirstIndex(registry);
    auto group = DrawSet(registry);
    std::vector<DRAW::GPUInstance> records;
    records.reserve(group.size());
    for (entt::entity mesh : group) records.push_back(group.get<DRAW::GPUInstance>(mesh));
    if (!registry.all_of<DRAW::VulkanGPUInstanceBuffer>(entity)) return;
    registry.emplace_or_replace<std::vector<DRAW::GPUInstance>>(entity, std::move(records));
    registry.patch<DRAW::VulkanGPUInstanceBuffer>(entity);
}

void RenderFrame(entt::registry& registry, entt::entity entity) {
    {
        auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
        if (static_cast<int>(renderer.surface.BeginFrame(2, renderer.clearValues.data())) < 1) {
            std::cout << "Failed to start frame!" << std::endl;
            return;
        }
    }
    GatherInstances(registry, entity);

    auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
    unsigned int image = 0;
    renderer.surface.QueryCurrentImage(image);
    VkCommandBuffer commands = VK_NULL_HANDLE;
    renderer.surface.QueryCommandBuffer(image, commands);
    const GW::SYSTEM::GWindow window = registry.get<GW::SYSTEM::GWindow>(entity);
    unsigned int width = 0, height = 0;
    window.QueryClientWidth(width);
    window.QueryClientHeight(height);

    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    const VkRect2D scissor{{0, 0}, {width, height}};
    vkCmdSetViewport(commands, 0, 1, &viewport);
    vkCmdSetScissor(commands, 0, 1, &scissor);
    const bool canDraw = renderer.pipeline != VK_NULL_HANDLE && image < renderer.descriptorSets.size() &&
                         renderer.descriptorSets[image] != VK_NULL_HANDLE;
    if (renderer.pipeline) vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.pipeline);

    registry.patch<DRAW::VulkanUniformBuffer>(entity);

    if (canDraw) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, renderer.pipelineLayout, 0, 1,
                                &renderer.descriptorSets[image], 0, nullptr);
        const auto* vertices = registry.try_get<DRAW::VulkanVertexBuffer>(entity);
        const auto* indices = registry.try_get<DRAW::VulkanIndexBuffer>(entity);
        if (vertices && indices && vertices->buffer && indices->buffer) {
            const VkDeviceSize offset = 0;
            vkCmdBindVertexBuffers(commands, 0, 1, &vertices->buffer, &offset);
            vkCmdBindIndexBuffer(commands, indices->buffer, 0, VK_INDEX_TYPE_UINT32);
            SortByFirstIndex(registry);
            auto group = DrawSet(registry);
            uint32_t position = 0;
            for (entt::entity mesh : group) {
                const auto& geometry = group.get<DRAW::GeometryData>(mesh);
                vkCmdDrawIndexed(commands, geometry.indexCount, 1, geometry.indexStart, geometry.vertexStart, position);
                ++position;
            }
        }
    }

    // The UI pass: no platform back end, so the display size comes from here; the frame time
    // is left at the library's 1/60 s, which the screens' animations count on.
    window.QueryClientWidth(width);
    window.QueryClientHeight(height);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    ImGui_ImplVulkan_NewFrame();
    ImGui::NewFrame();
    RenderUI(registry, entity);
    ImGui::Render();
    ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), commands);

    if (auto* presenting = registry.try_get<DRAW::VulkanRenderer>(entity)) presenting->surface.PresentFrame(true);
}

void ConnectRendererSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_construct<DRAW::VulkanRenderer>().connect<&InitVulkanRenderer>();
    registry.on_update<DRAW::VulkanRenderer>().connect<&RenderFrame>();
    registry.on_destroy<DRAW::VulkanRenderer>().connect<&ShutdownVulkanRenderer>();
}

static const ConnectorRegistration connectorRegistration{3, ConnectRendererSystems};
