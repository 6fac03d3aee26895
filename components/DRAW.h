#pragma once
// Components and context variables of the DRAW namespace shared by several subsystems.
#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GW/GVulkanSurface.h"
#include "components/H2B.h"
#include "components/UTIL.h"

namespace DRAW {

// ---- Vulkan renderer ----

// The renderer of one window. Emplacing it starts the renderer, patching it draws one frame,
// removing it shuts it down. The Vulkan objects it owns are destroyed by the shutdown
// handler, never by the destructor: the registry moves and copies this record freely.
struct VulkanRenderer {
    GW::GRAPHICS::GVulkanSurface surface;
    VkDevice device = VK_NULL_HANDLE;  // owned by the surface
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;  // from the surface
    VkRenderPass renderPass = VK_NULL_HANDLE;  // owned by the surface
    VkShaderModule vertexShader = VK_NULL_HANDLE;
    VkShaderModule fragmentShader = VK_NULL_HANDLE;
    VkPipeline pipeline = VK_NULL_HANDLE;
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    std::array<float, 16> projection{};  // row-major, for row vectors
    VkDescriptorSetLayout descriptorSetLayout = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    VkDescriptorPool imguiDescriptorPool = VK_NULL_HANDLE;
    std::vector<VkDescriptorSet> descriptorSets;  // one per swap-chain image
    std::array<VkClearValue, 2> clearValues{};  // colour, then depth/stencil

    VulkanRenderer() = default;
    VulkanRenderer(VulkanRenderer&&) noexcept = default;
    VulkanRenderer& operator=(VulkanRenderer&&) noexcept = default;
    // A copy must not keep the surface alive: only the registry's own record owns it.
    VulkanRenderer(const VulkanRenderer& other) { *this = other; }
    VulkanRenderer& operator=(const VulkanRenderer& other) {
        if (this == &other) return *this;
        surface = other.surface.WeakReference();
        device = other.device;
        physicalDevice = other.physicalDevice;
        renderPass = other.renderPass;
        vertexShader = other.vertexShader;
        fragmentShader = other.fragmentShader;
        pipeline = other.pipeline;
        pipelineLayout = other.pipelineLayout;
        projection = other.projection;
        descriptorSetLayout = other.descriptorSetLayout;
        descriptorPool = other.descriptorPool;
        imguiDescriptorPool = other.imguiDescriptorPool;
        descriptorSets = other.descriptorSets;
        clearValues = other.clearValues;
        return *this;
    }
};

// One storage buffer of instance records per swap-chain image; capacity in records, only
// ever doubled.
struct VulkanGPUInstanceBuffer {
    uint64_t capacity = 0;
    std::vector<VkBuffer> buffers;
    std::vector<VkDeviceMemory> memories;
};

// One uniform buffer holding SceneData per swap-chain image.
struct VulkanUniformBuffer {
    std::vector<VkBuffer> buffers;
    std::vector<VkDeviceMemory> memories;
};

// The uniform block the shaders read at binding 0 (192 bytes, GPU layout).
struct SceneData {
    std::array<float, 4> sunDirection{};
    std::array<float, 4> sunColor{};
    std::array<float, 4> sunAmbient{};
    std::array<float, 4> camPos{};
    std::array<float, 16> view{};  // inverse of the camera matrix
    std::array<float, 16> projection{};  // the renderer's projection
};
static_assert(sizeof(SceneData) == 192, "the shaders read a 192-byte scene block");

// The background image as a sampled Vulkan image registered with the UI back end.
struct TextureData {
    VkDescriptorSet textureId = VK_NULL_HANDLE;  // the UI back end's texture handle
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    VkImageView imageView = VK_NULL_HANDLE;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory imageMemory = VK_NULL_HANDLE;
    VkSampler sampler = VK_NULL_HANDLE;
    VkBuffer stagingBuffer = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;
};

// ---- Application shell ----

// Start-up settings of the renderer, consumed when DRAW::VulkanRenderer is emplaced.
struct VulkanRendererInitialization {
    std::string vertexShader;  // path of the vertex shader source
    std::string pixelShader;  // path of the pixel shader source
    VkClearColorValue clearColor{{0.1f, 0.1f, 0.15f, 1.0f}};
    VkClearDepthStencilValue depthStencil{1.0f, 0u};
    float fovDegrees = 75.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
};

// The camera; its world matrix (row-major, for row vectors) has the camera's position in its
// fourth row.
struct Camera {
    std::array<float, 16> worldMatrix{};
};

}  // namespace DRAW

// ---- Level and model data ----

namespace DRAW {

// One imported H2B file: its header counts and where its data starts in the level's arrays.
struct LevelModel {
    const char* fileName = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t materialCount = 0;
    uint32_t meshCount = 0;
    uint32_t vertexStart = 0;
    uint32_t indexStart = 0;
    uint32_t materialStart = 0;
    uint32_t meshStart = 0;
    uint32_t batchStart = 0;
    uint32_t colliderIndex = 0;
    bool staticCollidable = false;
    bool hasGameType = false;
};

// The run of world matrices that belong to one model.
struct LevelModelInstances {
    uint32_t modelIndex = 0;
    uint32_t transformStart = 0;
    uint32_t transformCount = 0;
    uint32_t reserved = 0;  // always 0; keeps the record four words long
};

// One level-file entity of an imported model.
struct LevelObject {
    const char* name = nullptr;
    uint32_t modelIndex = 0;
    uint32_t transformIndex = 0;
};

}  // namespace DRAW

// The level store: every imported model's data concatenated in import order. The records hold
// pointers into internedStrings, so the store may be moved (set nodes keep their addresses) but
// never copied: a copy's pointers would lead into the original.
struct CPULevelData {
    std::set<std::string> internedStrings;
    std::vector<H2B::VERTEX> vertices;
    std::vector<uint32_t> indices;
    std::vector<H2B::MATERIAL> materials;
    std::vector<std::array<float, 16>> transforms;
    std::vector<UTIL::Collider> colliders;
    std::vector<H2B::BATCH> batches;
    std::vector<H2B::MESH> meshes;
    std::vector<DRAW::LevelModel> models;
    std::vector<DRAW::LevelModelInstances> modelInstances;
    std::vector<DRAW::LevelObject> objects;

    CPULevelData() = default;
    CPULevelData(CPULevelData&&) noexcept = default;
    CPULevelData& operator=(CPULevelData&&) noexcept = default;
    CPULevelData(const CPULevelData&) = delete;
    CPULevelData& operator=(const CPULevelData&) = delete;
};

namespace DRAW {

// On the application entity: constructing it loads the level file and its meshes.
struct CPULevel {
    std::string levelFile;
    std::string modelPath;
    CPULevelData levelData;
};

// Tag whose construction turns the loaded level into entities and buffers.
struct GPULevel {};

// Ranges of one indexed draw in the level's shared arrays.
struct GeometryData {
    uint32_t indexStart = 0;
    uint32_t indexCount = 0;
    int32_t vertexStart = 0;
};

// World matrix and material of one drawn mesh, exactly as the shaders read it.
struct GPUInstance {
    std::array<float, 16> transform{};
    H2B::ATTRIBUTES material;
};
static_assert(sizeof(GPUInstance) == 144, "instance records are 144 bytes on the GPU");

// Tag that keeps a mesh entity out of the draw.
struct DoNotRender {};

// The level's GPU vertex and index buffers; the renderer's buffer systems fill and free them.
struct VulkanVertexBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

struct VulkanIndexBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

}  // namespace DRAW
