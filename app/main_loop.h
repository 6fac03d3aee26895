#pragma once
// The frame loop: frame time, game tick, then every open window's frame, until every window
// is closed.
#include <chrono>
#include <functional>
#include <utility>

#include <entt/entt.hpp>

// The longest step the game advances in one pass: a slow pass (a blocking leaderboard
// request, a stall) must not make the game jump.
inline constexpr double kMaxFrameSeconds = 1.0 / 30.0;

// Measures the time between passes. The first reading starts the clock, so the first frame
// lasts only as long as two clock readings apart.
class FrameClock {
public:
    using TimeSource = std::function<std::chrono::steady_clock::time_point()>;

    // Reads the time from `now` (the steady clock unless a caller needs its own).
    explicit FrameClock(TimeSource now = std::chrono::steady_clock::now) : now_(std::move(now)) {}

    // Seconds since the previous call (or since the first reading), clamped to
    // kMaxFrameSeconds.
    double NextFrameSeconds();

private:
    TimeSource now_;
    bool started_ = false;
    std::chrono::steady_clock::time_point lastFrameTime_{};
};

// Runs passes until every APP::Window entity carries APP::WindowClosed. The clock is kept
// across calls.
void RunMainLoop(entt::registry& registry);
