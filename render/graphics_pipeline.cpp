// The one graphics pipeline of the meshes and its per-image descriptor sets.
#include <iterator>
#include <vector>

#include "GW/GWindow.h"
#include "components/DRAW.h"
#include "render/VulkanBuffers.h"
#include "render/pipeline_layout.h"
#include "render/renderer_systems.h"

// Builds the mesh renderer's descriptor resources and its one graphics pipeline, storing every
// handle in the entity's DRAW::VulkanRenderer. CreateDescriptorResources makes a set layout from
// kDescriptorBindings and a pool sized for one set per surface image. It allocates those sets,
// emplaces the instance and uniform buffer components, then points each set at that image's
// buffers. CreateGraphicsPipeline fills in the fixed-function state and calls
// CreateDescriptorResources, because the pipeline layout needs the set layout it creates. It then
// builds the pipeline against subpass 0 of renderer.renderPass, so the device, shader modules,
// render pass and surface must already exist.
void CreateDescriptorResources(entt::registry& registry, entt::entity entity) {
    auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
    unsigned int imageCount = 0;
    renderer.surface.QueryImageCount(imageCount);
    // Slots start as null handles; a slot whose allocation fails stays null and is skipped when
    // the sets are written below.
    renderer.descriptorSets.resize(imageCount, VK_NULL_HANDLE);

    constexpr uint32_t bindingCount = std::size(kDescriptorBindings);
    VkDescriptorSetLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    layoutInfo.bindingCount = bindingCount;
    layoutInfo.pBindings = kDescriptorBindings;
    VkResultCheck(vkCreateDescriptorSetLayout(renderer.device, &layoutInfo, nullptr, &renderer.descriptorSetLayout),
                  "vkCreateDescriptorSetLayout");

    // Each pool size is that binding's descriptor count times the image count: a binding of 1
    // descriptor with 3 images reserves 3 of its type, enough for maxSets = 3 sets.
    VkDescriptorPoolSize sizes[bindingCount]{};
    for (uint32_t i = 0; i < bindingCount; ++i)
        sizes[i] = {kDescriptorBindings[i].descriptorType, kDescriptorBindings[i].descriptorCount * imageCount};
    VkDescriptorPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    poolInfo.maxSets = imageCount;
    poolInfo.poolSizeCount = bindingCount;
    poolInfo.pPoolSizes = sizes;
    VkResultCheck(vkCreateDescriptorPool(renderer.device, &poolInfo, nullptr, &renderer.descriptorPool),
                  "vkCreateDescriptorPool");

    // One set per image, so each image binds its own buffers.
    for (unsigned int i = 0; i < imageCount; ++i) {
        VkDescriptorSetAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
        allocate.descriptorPool = renderer.descriptorPool;
        allocate.descriptorSetCount = 1;
        allocate.pSetLayouts = &renderer.descriptorSetLayout;
        VkResultCheck(vkAllocateDescriptorSets(renderer.device, &allocate, &renderer.descriptorSets[i]),
                      "vkAllocateDescriptorSets");
    }

    // The construction handlers create one buffer of each kind per image.
    registry.emplace<DRAW::VulkanGPUInstanceBuffer>(entity, DRAW::VulkanGPUInstanceBuffer{16, {}, {}});
    registry.emplace<DRAW::VulkanUniformBuffer>(entity);

    // The buffer components are read only after both emplaces, so they hold whatever buffers their
    // construction handlers made.
    const auto& rendererNow = registry.get<DRAW::VulkanRenderer>(entity);
    const auto& instances = registry.get<DRAW::VulkanGPUInstanceBuffer>(entity);
    const auto& uniforms = registry.get<DRAW::VulkanUniformBuffer>(entity);
    for (unsigned int i = 0; i < imageCount; ++i) {
        // A buffer list shorter than imageCount gives a null buffer for the missing images, and
        // that binding is then left unwritten.
        VkDescriptorBufferInfo uniformInfo{i < uniforms.buffers.size() ? uniforms.buffers[i] : VK_NULL_HANDLE, 0,
                                           VK_WHOLE_SIZE};
        VkDescriptorBufferInfo instanceInfo{i < instances.buffers.size() ? instances.buffers[i] : VK_NULL_HANDLE, 0,
                                            VK_WHOLE_SIZE};
        // Writes are packed from the front; writeCount tells how many are filled, from 0 to 2.
        VkWriteDescriptorSet writes[2]{};
        uint32_t writeCount = 0;
        // A buffer whose creation failed is null; a write naming it would be invalid.
        if (uniformInfo.buffer) {
            VkWriteDescriptorSet& w = writes[writeCount++];
            w = {};
            w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w.dstSet = rendererNow.descriptorSets[i];
            w.dstBinding = kSceneBlockBinding.binding;
            w.descriptorCount = kSceneBlockBinding.descriptorCount;
            w.descriptorType = kSceneBlockBinding.descriptorType;
            // Points at a local of this iteration, which stays valid through the
            // vkUpdateDescriptorSets call at its end.
            w.pBufferInfo = &uniformInfo;
        }
        if (instanceInfo.buffer) {
            VkWriteDescriptorSet& w = writes[writeCount++];
            w = {};
            w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
            w.dstSet = rendererNow.descriptorSets[i];
            w.dstBinding = kInstanceRecordsBinding.binding;
            w.descriptorCount = kInstanceRecordsBinding.descriptorCount;
            w.descriptorType = kInstanceRecordsBinding.descriptorType;
            w.pBufferInfo = &instanceInfo;
        }
        // Skips a set that was never allocated, and an image with neither buffer.
        if (rendererNow.descriptorSets[i] && writeCount > 0)
            vkUpdateDescriptorSets(rendererNow.device, writeCount, writes, 0, nullptr);
    }
}

// Assembles the pipeline state, then creates the descriptor resources, the pipeline layout and the
// pipeline in that order, storing the last two in the renderer.
void CreateGraphicsPipeline(entt::registry& registry, entt::entity entity) {
    const GW::SYSTEM::GWindow& window = registry.get<GW::SYSTEM::GWindow>(entity);

    VkPipelineShaderStageCreateInfo stages[2]{};
    {
        // This reference ends with the block, before CreateDescriptorResources emplaces
        // components. The renderer is looked up again afterwards.
        const auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
        stages[0] = {};
        stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
        stages[0].module = renderer.vertexShader;
        stages[0].pName = kShaderEntryPoint;
        stages[1] = {};
        stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
        stages[1].module = renderer.fragmentShader;
        stages[1].pName = kShaderEntryPoint;
    }

    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    vertexInput.vertexBindingDescriptionCount = 1;
    vertexInput.pVertexBindingDescriptions = &kVertexBinding;
    vertexInput.vertexAttributeDescriptionCount = std::size(kVertexAttributes);
    vertexInput.pVertexAttributeDescriptions = kVertexAttributes;

    VkPipelineInputAssemblyStateCreateInfo assembly{};

    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    assembly.primitiveRestartEnable = VK_FALSE;

    // With viewport and scissor dynamic, Vulkan ignores these values at creation, but the counts
    // of one still have to be given. The client size is filled in anyway.
    unsigned int width = 0, height = 0;
    window.QueryClientWidth(width);
    window.QueryClientHeight(height);
    VkViewport viewport{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
    VkRect2D scissor{{0, 0}, {width, height}};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;

    VkPipelineRasterizationStateCreateInfo raster{};

    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.depthClampEnable = VK_FALSE;
    raster.rasterizerDiscardEnable = VK_FALSE;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    // With a clockwise front face, triangles that appear counter-clockwise on screen are the ones
    // culled.
    raster.cullMode = VK_CULL_MODE_BACK_BIT;
    raster.frontFace = VK_FRONT_FACE_CLOCKWISE;
    raster.depthBiasEnable = VK_FALSE;
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};

    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    multisample.sampleShadingEnable = VK_FALSE;
    multisample.minSampleShading = 1.0f;

    VkPipelineDepthStencilStateCreateInfo depth{};

    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = VK_TRUE;
    // Only a strictly nearer fragment passes. A second draw at the same depth fails, and the first
    // one drawn stays.
    depth.depthCompareOp = VK_COMPARE_OP_LESS;
    depth.depthBoundsTestEnable = VK_FALSE;
    depth.minDepthBounds = 0.0f;
    depth.maxDepthBounds = 1.0f;
    depth.stencilTestEnable = VK_FALSE;

    // One blend state per colour attachment; kColourAttachmentCount has to match the colour
    // attachments of subpass 0 in the render pass.
    VkPipelineColorBlendAttachmentState blendAttachments[kColourAttachmentCount]{};
    for (VkPipelineColorBlendAttachmentState& blendAttachment : blendAttachments) {
        blendAttachment.blendEnable = VK_FALSE;
        blendAttachment.colorWriteMask =
            VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    }
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.logicOpEnable = VK_FALSE;
    blend.logicOp = VK_LOGIC_OP_COPY;
    blend.attachmentCount = kColourAttachmentCount;
    blend.pAttachments = blendAttachments;

    // Viewport and scissor follow the window every frame, so the pipeline never needs a rebuild.
    VkDynamicState dynamicStates[2] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamicStates;

    // Has to run before the pipeline layout is created, since the layout reads
    // renderer.descriptorSetLayout set there.
    CreateDescriptorResources(registry, entity);

    auto& renderer = registry.get<DRAW::VulkanRenderer>(entity);
    VkPipelineLayoutCreateInfo layoutInfo{};
    layoutInfo.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &renderer.descriptorSetLayout;
    VkResultCheck(vkCreatePipelineLayout(renderer.device, &layoutInfo, nullptr, &renderer.pipelineLayout),
                  "vkCreatePipelineLayout");

    VkGraphicsPipelineCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = renderer.pipelineLayout;
    info.renderPass = renderer.renderPass;
    info.subpass = 0;
    info.basePipelineHandle = VK_NULL_HANDLE;
    info.basePipelineIndex = -1;
    // Created without a pipeline cache; a failure is passed to VkResultCheck like every other
    // Vulkan call here.
    VkResultCheck(vkCreateGraphicsPipelines(renderer.device, VK_NULL_HANDLE, 1, &info, nullptr, &renderer.pipeline),
                  "vkCreateGraphicsPipelines");
}
