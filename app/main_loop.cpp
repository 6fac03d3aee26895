/*
 * Runs the game's passes. Each pass stores the frame clock's reading in the registry's
 * UTIL::DeltaTime and patches every GAME::GameManager for the game tick. It then patches every
 * window not yet closed, so that window pumps and draws. The loop returns once every window entity
 * carries APP::WindowClosed.
 */
#include "app/main_loop.h"

#include <algorithm>

#include "components/APP.h"
#include "components/GAME.h"
#include "components/UTIL.h"

double FrameClock::NextFrameSeconds() {
    if (!started_) {
        started_ = true;
        lastFrameTime_ = now_();
    }
    const auto now = now_();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastFrameTime_);
    lastFrameTime_ = now_();
    // The result is clamped: a 0.1 s stall yields 1/30 ≈ 0.033 s, while a 0.01 s pass stays 0.01
    // s.
    return std::min(kMaxFrameSeconds, static_cast<double>(elapsed.count()) / 1e9);
}

void RunMainLoop(entt::registry& registry) {
    static FrameClock frameClock;
    auto& windows = registry.storage<APP::Window>();
    UTIL::DeltaTime& deltaTime = registry.ctx().emplace<UTIL::DeltaTime>();

    while (true) {
        deltaTime.seconds = frameClock.NextFrameSeconds();

        for (const entt::entity manager : registry.view<GAME::GameManager>()) {
            registry.patch<GAME::GameManager>(manager);
        }

        // A window closed during this pass is counted in the next one, so the game tick
        // always runs once more after the last window went.
        std::size_t closed = 0;
        for (const entt::entity window : registry.view<APP::Window>()) {
            if (registry.all_of<APP::WindowClosed>(window)) {
                ++closed;
            } else {
                registry.patch<APP::Window>(window);
            }
        }
        // With no window entity at all, 0 == 0 ends the loop after a single pass.
        if (windows.size() == closed) return;
    }
}
