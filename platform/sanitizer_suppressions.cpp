// Leaks that LeakSanitizer reports from system libraries we do not own.
// - SDL opens a D-Bus connection when its video subsystem starts and only closes it in
//   SDL_Quit, which the game never calls while the audio players may still be using SDL.
// - Mesa's software Vulkan driver keeps a few small allocations past vkDestroyInstance.
//   The Vulkan loader unloads the driver there, so the report would show only
//   "<unknown module>" frames that no suppression can name: in a sanitizer build we pin the
//   driver in memory first, so its frames keep the library's name.
// The sanitizer runtime asks for __lsan_default_suppressions and __lsan_default_options by
// name. This unit is compiled only into sanitizer builds (VEXBANE_SANITIZE), so every program
// of such a build that links the game library, the game and the tests alike, carries this one
// list. Which suppressions matched is not printed: a clean run leaves standard error empty.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libvulkan_lvp.so\n";
}

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

struct SoftwareVulkanDriverPin {
    SoftwareVulkanDriverPin() {
        // Absent on machines with another driver; then there is nothing to pin.
        dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
    }
};

const SoftwareVulkanDriverPin softwareVulkanDriverPin;

}  // namespace
