#pragma once
// Components and context variables of the DRAW namespace shared by several subsystems.
#include <string>

#include <vulkan/vulkan.h>

#include "GW/GMath.h"

namespace DRAW {

// ---- Application shell ----

// Start-up settings of the renderer, consumed when DRAW::VulkanRenderer is emplaced.
struct VulkanRendererInitialization {
    std::string vertexShader;  // path of the vertex shader source
    std::string pixelShader;   // path of the pixel shader source
    VkClearColorValue clearColor{{0.1f, 0.1f, 0.15f, 1.0f}};
    VkClearDepthStencilValue depthStencil{1.0f, 0u};
    float fovDegrees = 75.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
};

// The camera; its world matrix's fourth row is the camera's position.
struct Camera {
    GW::MATH::GMATRIXF worldMatrix;
};

}  // namespace DRAW

// ---- Level and model data ----
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <vulkan/vulkan.h>

#include "components/H2B.h"
#include "components/UTIL.h"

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
