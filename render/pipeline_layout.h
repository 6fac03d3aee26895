#pragma once
// What the one mesh pipeline is made of: the vertex layout it feeds, the descriptor set it
// binds, its shader stages and its colour attachment. The pipeline is built from these, and the
// compiled shaders are checked against them before it is (render/shader_interface.h), so the
// two can never tell different stories.
#include <vulkan/vulkan.h>

#include <cstdint>

// The two stages the pipeline runs, both entered at kShaderEntryPoint.
enum class ShaderStage { Vertex, Pixel };
constexpr const char* kShaderEntryPoint = "main";

// Size in bytes of one instance record and of the scene block as the shaders read them.
constexpr uint64_t kInstanceRecordSize = 144;
constexpr uint64_t kSceneDataSize = 192;

// One H2B vertex of 36 bytes: position, uv (the third texture coordinate is not fed), normal.
constexpr VkVertexInputBindingDescription kVertexBinding{0, 36, VK_VERTEX_INPUT_RATE_VERTEX};
constexpr VkVertexInputAttributeDescription kVertexAttributes[] = {
    {0, 0, VK_FORMAT_R32G32B32_SFLOAT, 0},
    {1, 0, VK_FORMAT_R32G32_SFLOAT, 12},
    {2, 0, VK_FORMAT_R32G32B32_SFLOAT, 24},
};

// Set 0, the only set: the scene block and the instance records, one descriptor each, seen by
// both stages. No push constants.
constexpr uint32_t kDescriptorSet = 0;
constexpr VkShaderStageFlags kDescriptorStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr VkDescriptorSetLayoutBinding kSceneBlockBinding{0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, kDescriptorStages,
                                                          nullptr};
constexpr VkDescriptorSetLayoutBinding kInstanceRecordsBinding{1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                                                               kDescriptorStages, nullptr};
constexpr VkDescriptorSetLayoutBinding kDescriptorBindings[] = {kSceneBlockBinding, kInstanceRecordsBinding};

// The render pass's one colour attachment, written from the pixel shader's location 0.
constexpr uint32_t kColourAttachmentCount = 1;
