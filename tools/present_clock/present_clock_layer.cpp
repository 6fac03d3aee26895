// A Vulkan layer that notes the time of every present, for scripts/bench: it measures the game
// and the reference program (vkcube) with one instrument, from outside their own code.
//
// Enabled with VK_LAYER_PATH=<folder of its manifest> VK_INSTANCE_LAYERS=VK_LAYER_VEXBANE_present_clock.
// After each vkQueuePresentKHR returns it writes one line to the file named by
// VEXBANE_PRESENT_LOG (standard error when unset):
//   present <number from 1> <wall clock, CLOCK_REALTIME ns> <process CPU time, all threads, ns>
// The first line is flushed at once (start-up timing reads it while the program still runs);
// the others when the device goes or the process ends.
//
// The programs it measures make one instance and one device, so one set of next-layer entry
// points is kept; a second device replaces the first one's.
#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex lock;
PFN_vkGetInstanceProcAddr nextInstanceProcAddr = nullptr;
PFN_vkGetDeviceProcAddr nextDeviceProcAddr = nullptr;
PFN_vkQueuePresentKHR nextQueuePresent = nullptr;
PFN_vkDestroyDevice nextDestroyDevice = nullptr;

FILE* presentLog = nullptr;
uint64_t presents = 0;

uint64_t Nanoseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

FILE* Log() {
    if (!presentLog) {
        const char* path = std::getenv("VEXBANE_PRESENT_LOG");
        presentLog = path && *path ? std::fopen(path, "w") : nullptr;
        if (!presentLog) presentLog = stderr;
    }
    return presentLog;
}

struct FlushAtExit {
    ~FlushAtExit() {
        if (presentLog) std::fflush(presentLog);
    }
} flushAtExit;

template <typename Info>
Info* FindLinkInfo(const void* next, VkStructureType type) {
    auto* info = static_cast<Info*>(const_cast<void*>(next));
    while (info && !(info->sType == type && info->function == VK_LAYER_LINK_INFO))
        info = static_cast<Info*>(const_cast<void*>(info->pNext));
    return info;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* allocator,
                                              VkInstance* instance) {
    auto* link = FindLinkInfo<VkLayerInstanceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO);
    if (!link) return VK_ERROR_INITIALIZATION_FAILED;
    nextInstanceProcAddr = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    auto create = reinterpret_cast<PFN_vkCreateInstance>(nextInstanceProcAddr(VK_NULL_HANDLE, "vkCreateInstance"));
    return create ? create(info, allocator, instance) : VK_ERROR_INITIALIZATION_FAILED;
}

VKAPI_ATTR VkResult VKAPI_CALL CreateDevice(VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo* info,
                                            const VkAllocationCallbacks* allocator, VkDevice* device) {
    auto* link = FindLinkInfo<VkLayerDeviceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO);
    if (!link) return VK_ERROR_INITIALIZATION_FAILED;
    PFN_vkGetInstanceProcAddr instanceProcAddr = link->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    PFN_vkGetDeviceProcAddr deviceProcAddr = link->u.pLayerInfo->pfnNextGetDeviceProcAddr;
    link->u.pLayerInfo = link->u.pLayerInfo->pNext;
    auto create = reinterpret_cast<PFN_vkCreateDevice>(instanceProcAddr(VK_NULL_HANDLE, "vkCreateDevice"));
    if (!create) return VK_ERROR_INITIALIZATION_FAILED;
    const VkResult result = create(physicalDevice, info, allocator, device);
    if (result != VK_SUCCESS) return result;
    std::lock_guard<std::mutex> guard(lock);
    nextDeviceProcAddr = deviceProcAddr;
    nextQueuePresent = reinterpret_cast<PFN_vkQueuePresentKHR>(deviceProcAddr(*device, "vkQueuePresentKHR"));
    nextDestroyDevice = reinterpret_cast<PFN_vkDestroyDevice>(deviceProcAddr(*device, "vkDestroyDevice"));
    return result;
}

VKAPI_ATTR void VKAPI_CALL DestroyDevice(VkDevice device, const VkAllocationCallbacks* allocator) {
    if (presentLog) std::fflush(presentLog);
    if (nextDestroyDevice) nextDestroyDevice(device, allocator);
}

VKAPI_ATTR VkResult VKAPI_CALL QueuePresent(VkQueue queue, const VkPresentInfoKHR* info) {
    const VkResult result = nextQueuePresent(queue, info);
    const uint64_t wall = Nanoseconds(CLOCK_REALTIME);
    const uint64_t cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    std::lock_guard<std::mutex> guard(lock);
    FILE* out = Log();
    std::fprintf(out, "present %llu %llu %llu\n", static_cast<unsigned long long>(++presents),
                 static_cast<unsigned long long>(wall), static_cast<unsigned long long>(cpu));
    if (presents == 1) std::fflush(out);
    return result;
}

PFN_vkVoidFunction OwnDeviceFunction(const char* name) {
    if (!std::strcmp(name, "vkQueuePresentKHR")) return reinterpret_cast<PFN_vkVoidFunction>(&QueuePresent);
    if (!std::strcmp(name, "vkDestroyDevice")) return reinterpret_cast<PFN_vkVoidFunction>(&DestroyDevice);
    return nullptr;
}

}  // namespace

extern "C" {

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL PresentClock_GetDeviceProcAddr(VkDevice device, const char* name);

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL PresentClock_GetInstanceProcAddr(VkInstance instance, const char* name) {
    if (!std::strcmp(name, "vkGetInstanceProcAddr"))
        return reinterpret_cast<PFN_vkVoidFunction>(&PresentClock_GetInstanceProcAddr);
    if (!std::strcmp(name, "vkGetDeviceProcAddr"))
        return reinterpret_cast<PFN_vkVoidFunction>(&PresentClock_GetDeviceProcAddr);
    if (!std::strcmp(name, "vkCreateInstance")) return reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance);
    if (!std::strcmp(name, "vkCreateDevice")) return reinterpret_cast<PFN_vkVoidFunction>(&CreateDevice);
    if (PFN_vkVoidFunction own = OwnDeviceFunction(name)) return own;
    return nextInstanceProcAddr ? nextInstanceProcAddr(instance, name) : nullptr;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL PresentClock_GetDeviceProcAddr(VkDevice device, const char* name) {
    if (!std::strcmp(name, "vkGetDeviceProcAddr"))
        return reinterpret_cast<PFN_vkVoidFunction>(&PresentClock_GetDeviceProcAddr);
    if (PFN_vkVoidFunction own = OwnDeviceFunction(name)) return own;
    return nextDeviceProcAddr ? nextDeviceProcAddr(device, name) : nullptr;
}

}  // extern "C"
