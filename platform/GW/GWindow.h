#pragma once
// The game window on SDL2. GWindow is a cheap copyable handle: copies share one SDL window,
// which goes when the window is closed or the last handle is dropped.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "GW/GReturn.h"

struct SDL_Window;
union SDL_Event;

namespace GW {
namespace SYSTEM {

// The display's frame period. Presents are paced to it where the display does not block
// (Xvfb), and a window that has nothing to show pumps no more often than this.
inline constexpr std::chrono::nanoseconds kFramePeriod{1000000000LL / 60};

// The client sizes Init takes, per side. SDL refuses windows wider or taller than 16384
// pixels, and the Vulkan images of the window's surface cannot be larger on lavapipe either.
inline constexpr int kSmallestWindowSide = 1;
inline constexpr int kLargestWindowSide = 16384;

// Whether the game was asked to stop (SIGTERM, SIGINT or SIGHUP, which the window's events
// turn into a quit event) while it is busy outside its main loop. The quit event stays
// queued for the loop.
bool StopRequested();

enum class GWindowStyle : int {
    WINDOWEDBORDERED = 0,  // title bar, sizing frame, minimise/maximise/close buttons
    WINDOWEDBORDERLESS = 1,
    WINDOWEDLOCKED = 2,  // bordered, not resizable
    FULLSCREENBORDERED = 3,
    FULLSCREENBORDERLESS = 4,
    MINIMIZED = 5,
};

class GWindow {
public:
    // Opens a window whose client area is width x height pixels with its top-left corner at
    // (x, y). FAILURE when there is no display or SDL cannot create the window (the reason
    // goes to standard error); INVALID_ARGUMENT for a side outside [kSmallestWindowSide,
    // kLargestWindowSide] or an unknown style. SDL's video starting without a screen (its
    // offscreen or dummy driver, its fallback when no display opens) counts as no display,
    // unless SDL_VIDEODRIVER asked for that driver.
    GReturn Init(int x, int y, int width, int height, GWindowStyle style);
    GReturn Init(int x, int y, int width, int height, int style) {
        return Init(x, y, width, height, static_cast<GWindowStyle>(style));
    }
    GReturn Create(int x, int y, int width, int height, GWindowStyle style) { return Init(x, y, width, height, style); }

    // Why the last Init of this handle failed, as one line for the player, e.g. 'SDL video
    // could not start: no display to open the window on: DISPLAY is not set'; empty after a
    // success.
    const std::string& InitFailure() const { return initFailure_; }

    GReturn SetTitle(const std::string& utf8Title);

    // Handles every pending message of the window. A close request (the title bar's close
    // button, WM_DELETE_WINDOW) runs the close listeners, then destroys the SDL window; that
    // pump still succeeds, and every later pump returns FAILURE. An empty handle gives
    // EMPTY_PROXY. Keyboard and mouse states of the kit's input objects change only here.
    // While the window has nothing to show (hidden or minimised, or a surface on it could not
    // start its last frame) the pump first waits for the next event, at most until a frame
    // period has passed since the previous pump: a loop of pumps and skipped frames then runs
    // at the frame rate instead of spinning, and wakes as soon as the window comes back.
    GReturn PumpMessages();

    GReturn QueryClientWidth(unsigned int& width) const;
    GReturn QueryClientHeight(unsigned int& height) const;

    // The SDL window, or null when there is none (empty handle or closed window).
    SDL_Window* GetSDLWindow() const;
    bool IsOpen() const { return GetSDLWindow() != nullptr; }

    // Listeners run inside PumpMessages, on the main thread, when a close request is
    // handled, in the order they were added, before the SDL window is destroyed.
    void AddCloseListener(std::function<void()> listener);

    // For the kit's own objects (input, surface): pumpStarting runs at the start of every
    // pump, onMessage for each SDL event of this window. The listener stays while owner
    // lives; an expired owner is dropped at the next pump.
    void AddMessageListener(std::weak_ptr<void> owner, std::function<void()> pumpStarting,
                            std::function<void(const SDL_Event&)> onMessage);

    // For the kit's surface: cannotShow tells whether its last frame could not start. The
    // check stays while owner lives.
    void AddShowCheck(std::weak_ptr<void> owner, std::function<bool()> cannotShow);

    // Test seam: a window with no SDL window behind it, only a client size that the screens
    // can query. It never pumps and never closes.
    GReturn InitDetached(unsigned int width, unsigned int height);
    void SimulateClientSize(unsigned int width, unsigned int height);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::string initFailure_;
};

}  // namespace SYSTEM
}  // namespace GW
