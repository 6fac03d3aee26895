// Leaks that LeakSanitizer reports from system libraries we do not own.
// - SDL opens a D-Bus connection when its video subsystem starts and only closes it in
//   SDL_Quit, which the game never calls while the audio players may still be using SDL.
// - Mesa's software Vulkan driver keeps a few small allocations past vkDestroyInstance.
//   The Vulkan loader unloads the driver there, so the report would show only
//   "<unknown module>" frames that no suppression can name: in a sanitizer build we pin the
//   driver in memory first, so its frames keep the library's name.
// The sanitizer runtime asks for __lsan_default_suppressions by name; in a build without
// sanitizers nothing calls it and nothing is pinned.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libvulkan_lvp.so\n";
}

#if defined(__SANITIZE_ADDRESS__)
namespace {

struct SoftwareVulkanDriverPin {
    SoftwareVulkanDriverPin() {
        // Absent on machines with another driver; then there is nothing to pin.
        dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
    }
};

const SoftwareVulkanDriverPin softwareVulkanDriverPin;

}  // namespace
#endif
