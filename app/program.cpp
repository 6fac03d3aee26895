#include "app/program.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include <vulkan/vulkan.h>

#include "app/application_setup.h"
#include "app/connectors.h"
#include "app/game_config.h"
#include "app/main_loop.h"
#include "app/stop_program.h"
#include "components/DRAW.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/grid.h"
#include "game/player.h"
#include "render/shader_sources.h"
#include "scores/leaderboard.h"

namespace {

void SeedRandomGenerator() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    std::srand(static_cast<unsigned>(static_cast<unsigned long long>(nanoseconds) & 0xFFFFFFFFull));
}

void CleanupLine(const char* text) { std::cout << text << std::endl; }

// The console is a log: a reader that goes away (`| head`, a pager quit early) is no reason to
// stop, and the settings are still saved at the end. With SIGPIPE ignored, a write to it fails
// (EPIPE) and is dropped: std::cout stays failed and writes nothing more, and C stdio empties
// its buffer all the same, so nothing is tried again or piles up. Set before the first line and
// before the shader compiler is forked, which inherits it and ends on a failed write of its own.
void KeepRunningWithoutAConsoleReader() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace

void StartUp(entt::registry& registry) {
    KeepRunningWithoutAConsoleReader();
    registry.ctx().emplace<entt::dispatcher>();
    RunConnectors(registry);
    SeedRandomGenerator();
    registry.ctx().emplace<UTIL::Config>(UTIL::Config{std::make_shared<GameConfig>()});
    // While the game is still one small thread: the shaders then compile in a process of
    // their own alongside the leaderboard, the level, the window and the Vulkan device.
    StartShaderCompilation(registry);
    registry.ctx().emplace<UI::UIManager>();
    InitLeaderboard(registry);
    SetUpApplication(registry);
    InitGameEntities(registry);
}

void ShutDown(entt::registry& registry) {
    CleanupLine("\n[Cleanup] Starting shutdown sequence...");
    for (const entt::entity entity : registry.view<DRAW::VulkanRenderer>()) {
        const VkDevice device = registry.get<DRAW::VulkanRenderer>(entity).device;
        if (device != VK_NULL_HANDLE) vkDeviceWaitIdle(device);
    }
    CleanupLine("[Cleanup] GPU idle confirmed");
    DestroyGameGrid();
    CleanupLine("[Cleanup] Game grid cleaned");
    CleanupLine("[Cleanup] Destroying renderer...");
    registry.clear<DRAW::VulkanRenderer>();
    CleanupLine("[Cleanup] Renderer destroyed");
    registry.clear();
    CleanupLine("[Cleanup] Registry cleared");
}

int RunProgram() {
    // Declared outside the try block: when start-up fails, the catch runs while the registry
    // still exists, and the process ends there, so the registry is never destroyed and the
    // configuration it holds is never saved.
    entt::registry registry;
    try {
        StartUp(registry);
        RunMainLoop(registry);
    } catch (const MissingDefaultsError&) { StopProgramNow(EXIT_FAILURE); } catch (const std::exception& error) {
        StopWithFatalError(error.what());
    } catch (...) { StopWithFatalError("unknown exception"); }
    ShutDown(registry);
    return 0;
}
