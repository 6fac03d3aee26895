// GPU buffer systems: vertex, index, per-image instance and per-image uniform buffers.
#include "render/VulkanBuffers.h"

#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

#include "GW/GMath.h"
#include "app/connectors.h"
#include "components/DRAW.h"
#include "components/H2B.h"
#include "render/renderer_systems.h"

namespace {

// Every buffer of the renderer is written by the CPU every frame without staging.
constexpr VkMemoryPropertyFlags kHostMemory =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Destroys whichever handles exist and nulls both, so a second call or a later create sees an
// empty pair.
void DestroyBufferPair(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory) {
    if (buffer) vkDestroyBuffer(device, buffer, nullptr);
    if (memory) vkFreeMemory(device, memory, nullptr);
    buffer = VK_NULL_HANDLE;
    memory = VK_NULL_HANDLE;
}

// Points binding 1 of descriptor set `index` at the instance buffer; a missing buffer or set
// is left alone (a write naming a null buffer is invalid).
void WriteInstanceBinding(VkDevice device, VkDescriptorSet set, VkBuffer buffer) {
    if (!set || !buffer) return;
    VkDescriptorBufferInfo info{buffer, 0, VK_WHOLE_SIZE};
    VkWriteDescriptorSet write{};
    write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    write.dstSet = set;
    write.dstBinding = 1;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    write.pBufferInfo = &info;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

// The renderer's current swapchain image, which indexes the per-image buffer vectors; callers
// check it against their sizes before use.
unsigned int CurrentImage(const DRAW::VulkanRenderer& renderer) {
    unsigned int image = 0;
    renderer.surface.QueryCurrentImage(image);
    return image;
}

// Number of swapchain images; each per-image system makes one buffer per image.
unsigned int ImageCount(const DRAW::VulkanRenderer& renderer) {
    unsigned int count = 0;
    renderer.surface.QueryImageCount(count);
    return count;
}

// The level's vertex and index uploads differ only in their types, usage and wording.
template <typename Component, typename Element>
void UploadLevelArray(entt::registry& registry, entt::entity entity, VkBufferUsageFlags usage,
                      void (*freeBuffer)(entt::registry&, entt::entity), const char* emptyLine) {
    // Runs on a component update. It needs both the renderer and a CPU-side std::vector<Element>
    // on the entity, and does nothing until both are there.
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    auto* data = registry.try_get<std::vector<Element>>(entity);
    if (!renderer || !data) return;
    auto& component = registry.get<Component>(entity);
    // The old buffer is freed first so a new level does not leak the previous one's handles;
    // freeBuffer waits for the device before destroying.
    if (component.buffer) freeBuffer(registry, entity);

    if (data->empty()) {
        // Vulkan allows no buffer of size 0: an empty level simply has no buffer to draw from.
        std::cout << emptyLine << std::endl;
    } else {
        // Bytes to copy: for example, 1,000 elements of 4 bytes each give 4,000.
        const uint64_t size = data->size() * sizeof(Element);
        CreateGpuBuffer(renderer->physicalDevice, renderer->device, size, usage, kHostMemory, &component.buffer,
                        &component.memory);
        // Null memory means CreateGpuBuffer gave up, and the component is left with null handles.
        if (component.memory)
            VkResultCheck(WriteGpuMemory(renderer->device, component.memory, data->data(), static_cast<uint32_t>(size)),
                          "WriteGpuMemory");
    }
    VkResultCheck(vkDeviceWaitIdle(renderer->device), "vkDeviceWaitIdle");
    // The CPU copy is removed once uploaded, so a later update of the component with no new vector
    // returns at the check above.
    registry.remove<std::vector<Element>>(entity);
}

// Waits for the device so no submitted command still uses the buffer, then destroys it. A missing
// component, renderer or device means there is nothing to free.
template <typename Component>
void FreeLevelBuffer(entt::registry& registry, entt::entity entity) {
    auto* component = registry.try_get<Component>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!component || !renderer || !renderer->device) return;
    vkDeviceWaitIdle(renderer->device);  // freeing goes on whatever the device reports
    DestroyBufferPair(renderer->device, component->buffer, component->memory);
}

}  // namespace

// Doubles from 16 until the needed count fits: capacity 0 with 40 needed goes 16, 32, then 64. A
// capacity that is already large enough comes back unchanged.
uint64_t GrowInstanceCapacity(uint64_t capacity, uint64_t needed) {
    if (capacity == 0) capacity = 16;
    while (capacity < needed) capacity *= 2;
    return capacity;
}

// Creates a buffer, finds a memory type holding every requested property, then allocates and
// binds. On any failure both outputs are null, so callers test the handles. With no device or a
// size of 0 it returns VK_SUCCESS with null handles.
VkResult CreateGpuBuffer(VkPhysicalDevice physicalDevice, VkDevice device, uint64_t size, VkBufferUsageFlags usage,
                         VkMemoryPropertyFlags properties, VkBuffer* buffer, VkDeviceMemory* memory) {
    *buffer = VK_NULL_HANDLE;
    *memory = VK_NULL_HANDLE;
    if (!device || size == 0) return VK_SUCCESS;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    info.size = size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VkResult result = vkCreateBuffer(device, &info, nullptr, buffer);
    if (result != VK_SUCCESS) {
        *buffer = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, *buffer, &requirements);
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memoryProperties);
    const uint32_t type = FindMemoryTypeIndex(memoryProperties, requirements.memoryTypeBits, properties);
    if (type == UINT32_MAX) {
        // An invalid type index must never reach the allocation: give up on this buffer.
        std::cout << "[VulkanBuffers] No memory type fits a buffer of " << size << " bytes" << std::endl;
        vkDestroyBuffer(device, *buffer, nullptr);
        *buffer = VK_NULL_HANDLE;
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    }
    VkMemoryAllocateInfo allocate{};
    allocate.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver's size, which can exceed the requested one for alignment, is what must be
    // allocated.
    allocate.allocationSize = requirements.size;
    allocate.memoryTypeIndex = type;
    result = vkAllocateMemory(device, &allocate, nullptr, memory);
    if (result == VK_SUCCESS) {
        result = vkBindBufferMemory(device, *buffer, *memory, 0);
        // Memory that could not be bound is freed here; the buffer is destroyed below.
        if (result != VK_SUCCESS) vkFreeMemory(device, *memory, nullptr);
    }
    if (result != VK_SUCCESS) {
        // An unbound buffer is unusable: drop it so no descriptor or draw ever names it.
        vkDestroyBuffer(device, *buffer, nullptr);
        *buffer = VK_NULL_HANDLE;
        *memory = VK_NULL_HANDLE;
    }
    return result;
}

// Maps the memory, copies size bytes from offset 0 and unmaps it. With host-coherent memory, which
// every buffer here uses, no flush is needed. The caller keeps size within the allocation.
VkResult WriteGpuMemory(VkDevice device, VkDeviceMemory memory, const void* source, uint32_t size) {
    void* mapped = nullptr;
    VkResult result = vkMapMemory(device, memory, 0, size, 0, &mapped);
    if (result != VK_SUCCESS) return result;
    std::memcpy(mapped, source, size);
    vkUnmapMemory(device, memory);
    return VK_SUCCESS;
}

// Default lighting: the sun direction (-1, -1, 2, 0) has length √6 ≈ 2.449 and becomes about
// (-0.408, -0.408, 0.816, 0). A near-zero length yields a zero vector instead of dividing by it.
// The projection is taken from the renderer when one is on the entity.
void MakeDefaultSceneData(entt::registry& registry, entt::entity entity) {
    DRAW::SceneData scene{};
    scene.sunDirection = {-1.0f, -1.0f, 2.0f, 0.0f};
    scene.sunColor = {0.9f, 0.9f, 0.9f, 1.0f};
    scene.sunAmbient = {0.2f, 0.2f, 0.2f, 1.0f};
    float lengthSquared = 0.0f;
    for (float v : scene.sunDirection) lengthSquared += v * v;
    const float length = std::sqrt(lengthSquared);
    for (float& v : scene.sunDirection) v = length > 1.1920929e-6f ? v / length : 0.0f;
    if (auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity)) scene.projection = renderer->projection;
    registry.emplace_or_replace<DRAW::SceneData>(entity, scene);
}

// Fires on an update of the vertex buffer component, after the level's vertices were placed on the
// entity as a std::vector<H2B::VERTEX>.
void UploadVertices(entt::registry& registry, entt::entity entity) {
    UploadLevelArray<DRAW::VulkanVertexBuffer, H2B::VERTEX>(
        registry, entity, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, FreeVertexBuffer,
        "[VulkanBuffers] Vertex Data empty - skipping write to buffer");
}

void FreeVertexBuffer(entt::registry& registry, entt::entity entity) {
    FreeLevelBuffer<DRAW::VulkanVertexBuffer>(registry, entity);
}

// The same for indices, held as a std::vector<unsigned int>.
void UploadIndices(entt::registry& registry, entt::entity entity) {
    UploadLevelArray<DRAW::VulkanIndexBuffer, unsigned int>(
        registry, entity, VK_BUFFER_USAGE_INDEX_BUFFER_BIT, FreeIndexBuffer,
        "[VulkanBuffers] Index Data empty - skipping write to buffer");
}

void FreeIndexBuffer(entt::registry& registry, entt::entity entity) {
    FreeLevelBuffer<DRAW::VulkanIndexBuffer>(registry, entity);
}

// Sizes the vectors to one handle per swapchain image so each frame writes its own buffer. With
// capacity 0 the handles stay null until the first upload grows the capacity.
void CreateInstanceBuffers(entt::registry& registry, entt::entity entity) {
    auto& instances = registry.get<DRAW::VulkanGPUInstanceBuffer>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!renderer) return;
    const unsigned int count = ImageCount(*renderer);
    instances.buffers.resize(count, VK_NULL_HANDLE);
    instances.memories.resize(count, VK_NULL_HANDLE);
    if (instances.capacity == 0) return;
    for (unsigned int i = 0; i < count; ++i)
        CreateGpuBuffer(renderer->physicalDevice, renderer->device, instances.capacity * kInstanceRecordSize,
                        VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kHostMemory, &instances.buffers[i], &instances.memories[i]);
}

// Copies this frame's instance records into the current image's storage buffer. When there are
// more records than capacity, every image's buffer is freed, remade at the grown capacity and
// rebound at binding 1 of the descriptor set with the same index.
void UploadInstances(entt::registry& registry, entt::entity entity) {
    auto* records = registry.try_get<std::vector<DRAW::GPUInstance>>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!records) return;
    // Without a renderer the records are dropped so they do not linger until the next update.
    if (!renderer) {
        registry.remove<std::vector<DRAW::GPUInstance>>(entity);
        return;
    }
    auto& instances = registry.get<DRAW::VulkanGPUInstanceBuffer>(entity);
    const uint64_t count = records->size();
    // Example: with capacity 16, 20 records free all buffers and recreate them to hold 32 records
    // each.
    if (count > instances.capacity) {
        FreeInstanceBuffers(registry, entity);
        instances.capacity = GrowInstanceCapacity(instances.capacity, count);
        for (size_t i = 0; i < instances.buffers.size(); ++i) {
            CreateGpuBuffer(renderer->physicalDevice, renderer->device, instances.capacity * kInstanceRecordSize,
                            VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, kHostMemory, &instances.buffers[i],
                            &instances.memories[i]);
            // Set i is paired with buffer i; a buffer without a matching set is not bound.
            if (i < renderer->descriptorSets.size())
                WriteInstanceBinding(renderer->device, renderer->descriptorSets[i], instances.buffers[i]);
        }
    }
    if (count > 0) {
        const unsigned int image = CurrentImage(*renderer);
        // Waits so no frame still in flight reads the memory being overwritten.
        VkResultCheck(vkDeviceWaitIdle(renderer->device), "vkDeviceWaitIdle");
        // A failed buffer or an out-of-range image skips the write, leaving that buffer unchanged.
        if (image < instances.memories.size() && instances.memories[image])
            VkResultCheck(WriteGpuMemory(renderer->device, instances.memories[image], records->data(),
                                         static_cast<uint32_t>(count * kInstanceRecordSize)),
                          "WriteGpuMemory");
    }
    VkResultCheck(vkDeviceWaitIdle(renderer->device), "vkDeviceWaitIdle");
    registry.remove<std::vector<DRAW::GPUInstance>>(entity);
}

// Frees every per-image buffer but keeps the vectors at their size with null handles, so the same
// slots can be refilled. Capacity is not changed here.
void FreeInstanceBuffers(entt::registry& registry, entt::entity entity) {
    auto* instances = registry.try_get<DRAW::VulkanGPUInstanceBuffer>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!instances || !renderer || !renderer->device) return;
    vkDeviceWaitIdle(renderer->device);  // freeing goes on whatever the device reports
    for (VkBuffer& buffer : instances->buffers) {
        if (buffer) vkDestroyBuffer(renderer->device, buffer, nullptr);
        buffer = VK_NULL_HANDLE;
    }
    for (VkDeviceMemory& memory : instances->memories) {
        if (memory) vkFreeMemory(renderer->device, memory, nullptr);
        memory = VK_NULL_HANDLE;
    }
}

// Makes sure SceneData exists, since UploadSceneData needs it, then creates one uniform buffer of
// kSceneDataSize bytes per swapchain image.
void CreateUniformBuffers(entt::registry& registry, entt::entity entity) {
    if (!registry.all_of<DRAW::SceneData>(entity)) MakeDefaultSceneData(registry, entity);
    auto& uniforms = registry.get<DRAW::VulkanUniformBuffer>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!renderer) return;
    const unsigned int count = ImageCount(*renderer);
    uniforms.buffers.resize(count, VK_NULL_HANDLE);
    uniforms.memories.resize(count, VK_NULL_HANDLE);
    for (unsigned int i = 0; i < count; ++i)
        CreateGpuBuffer(renderer->physicalDevice, renderer->device, kSceneDataSize, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                        kHostMemory, &uniforms.buffers[i], &uniforms.memories[i]);
}

// Refreshes the scene's camera fields and writes the whole SceneData into the current image's
// uniform buffer.
void UploadSceneData(entt::registry& registry, entt::entity entity) {
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    auto* scene = registry.try_get<DRAW::SceneData>(entity);
    if (!renderer || !scene) return;
    // The newest camera leads the view; without one the previous view stands.
    auto cameras = registry.view<DRAW::Camera>();
    if (!cameras.empty()) {
        const GW::MATH::GMATRIXF& world = registry.get<DRAW::Camera>(*cameras.begin()).worldMatrix;
        // Elements 12 to 15 of the camera's world matrix form its last row, copied as the camera
        // position.
        for (int i = 0; i < 4; ++i) scene->camPos[i] = world[12 + i];
        GW::MATH::GMATRIXF view{};
        // The view is the inverse of the camera's world matrix; if inversion fails, the last good
        // view stays.
        if (G_PASS(GW::MATH::InvertMatrix(world, view))) scene->view = view;
    }
    auto& uniforms = registry.get<DRAW::VulkanUniformBuffer>(entity);
    const unsigned int image = CurrentImage(*renderer);
    if (image < uniforms.memories.size() && uniforms.memories[image])
        VkResultCheck(WriteGpuMemory(renderer->device, uniforms.memories[image], scene, sizeof(DRAW::SceneData)),
                      "WriteGpuMemory");
}

// Destroys every per-image uniform buffer and leaves null handles in vectors of unchanged size.
void FreeUniformBuffers(entt::registry& registry, entt::entity entity) {
    auto* uniforms = registry.try_get<DRAW::VulkanUniformBuffer>(entity);
    auto* renderer = registry.try_get<DRAW::VulkanRenderer>(entity);
    if (!uniforms || !renderer || !renderer->device) return;
    for (VkBuffer& buffer : uniforms->buffers) {
        if (buffer) vkDestroyBuffer(renderer->device, buffer, nullptr);
        buffer = VK_NULL_HANDLE;
    }
    for (VkDeviceMemory& memory : uniforms->memories) {
        if (memory) vkFreeMemory(renderer->device, memory, nullptr);
        memory = VK_NULL_HANDLE;
    }
}

// Ties each buffer component to its systems: construction creates per-image buffers, an update
// uploads the CPU data placed on the entity, and destruction frees. Vertex and index buffers have
// no construct handler; they are built on their first update.
void ConnectBufferSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_update<DRAW::VulkanVertexBuffer>().connect<&UploadVertices>();
    registry.on_destroy<DRAW::VulkanVertexBuffer>().connect<&FreeVertexBuffer>();
    registry.on_update<DRAW::VulkanIndexBuffer>().connect<&UploadIndices>();
    registry.on_destroy<DRAW::VulkanIndexBuffer>().connect<&FreeIndexBuffer>();
    registry.on_construct<DRAW::VulkanGPUInstanceBuffer>().connect<&CreateInstanceBuffers>();
    registry.on_update<DRAW::VulkanGPUInstanceBuffer>().connect<&UploadInstances>();
    registry.on_destroy<DRAW::VulkanGPUInstanceBuffer>().connect<&FreeInstanceBuffers>();
    registry.on_construct<DRAW::VulkanUniformBuffer>().connect<&CreateUniformBuffers>();
    registry.on_update<DRAW::VulkanUniformBuffer>().connect<&UploadSceneData>();
    registry.on_destroy<DRAW::VulkanUniformBuffer>().connect<&FreeUniformBuffers>();
}

// Registers ConnectBufferSystems through a static object whose construction performs the
// registration.
static const ConnectorRegistration connectorRegistration{2, ConnectBufferSystems};
