#include "GW/GWindow.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

namespace GW {
namespace SYSTEM {

struct GWindow::State {
    struct MessageListener {
        std::weak_ptr<void> owner;
        std::function<void()> pumpStarting;
        std::function<void(const SDL_Event&)> onMessage;
    };
    struct ShowCheck {
        std::weak_ptr<void> owner;
        std::function<bool()> cannotShow;
    };

    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    bool videoStarted = false;
    bool closeRequested = false;
    bool detached = false;
    unsigned int detachedWidth = 0;
    unsigned int detachedHeight = 0;
    std::vector<std::function<void()>> closeListeners;
    std::vector<MessageListener> messageListeners;
    std::vector<ShowCheck> showChecks;
    std::chrono::steady_clock::time_point lastPump{};

    bool NothingToShow() const;
    ~State();
};

namespace {

// Every open window by its SDL id, so that a pump hands each event to the window it is for.
std::map<Uint32, std::weak_ptr<GWindow::State>>& OpenWindows() {
    static std::map<Uint32, std::weak_ptr<GWindow::State>> windows;
    return windows;
}

bool EventWindowId(const SDL_Event& event, Uint32& windowId) {
    switch (event.type) {
        case SDL_WINDOWEVENT: windowId = event.window.windowID; return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: windowId = event.key.windowID; return true;
        case SDL_TEXTINPUT: windowId = event.text.windowID; return true;
        case SDL_TEXTEDITING: windowId = event.edit.windowID; return true;
        case SDL_MOUSEMOTION: windowId = event.motion.windowID; return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: windowId = event.button.windowID; return true;
        case SDL_MOUSEWHEEL: windowId = event.wheel.windowID; return true;
        default: return false;
    }
}

void Deliver(GWindow::State& state, const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) { state.closeRequested = true; }
    const auto listeners = state.messageListeners;  // a listener may add listeners
    for (const auto& listener : listeners) {
        if (!listener.owner.expired() && listener.onMessage) listener.onMessage(event);
    }
}

void Dispatch(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        // Interrupt signals arrive as SDL_QUIT: treat them as a close request of every window
        // so the game still shuts down in order.
        for (auto& [id, held] : OpenWindows()) {
            if (auto state = held.lock()) state->closeRequested = true;
        }
        return;
    }
    Uint32 windowId = 0;
    if (!EventWindowId(event, windowId)) return;
    auto found = OpenWindows().find(windowId);
    if (found == OpenWindows().end()) return;
    if (auto state = found->second.lock()) Deliver(*state, event);
}

// A hang-up (the terminal closed) is a stop request like SIGTERM and SIGINT, which SDL's own
// handlers turn into a quit event when its events start: the settings are saved on the way
// out. SDL's handler takes those two only, and nothing but a flag may be set in a handler;
// the pumps below turn the flag into the quit event.
std::atomic<bool> hangUpPending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void NoteHangUp(int) { hangUpPending.store(true); }

// Installed beside SDL's handlers, once. A hang-up the game was started to ignore (nohup)
// stays ignored, as SDL leaves an ignored SIGTERM or SIGINT.
void TakeHangUpAsStopRequest() {
    struct sigaction current {};
    if (::sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = NoteHangUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

// Queues the quit event of a hang-up that came since the last pump.
void SendPendingHangUp() {
    if (!hangUpPending.exchange(false)) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Waits for the next event, at most until the deadline, and hands it on.
void WaitForEvent(std::chrono::steady_clock::time_point deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    // Rounded up: a wait cut short by the millisecond would let the passes outrun the frame rate.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (milliseconds <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(milliseconds))) Dispatch(event);
}

void DestroySDLWindow(GWindow::State& state) {
    if (state.window == nullptr) return;
    OpenWindows().erase(state.windowId);
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
}

Uint32 StyleFlags(GWindowStyle style, bool& known) {
    known = true;
    switch (style) {
        case GWindowStyle::WINDOWEDBORDERED: return SDL_WINDOW_RESIZABLE;
        case GWindowStyle::WINDOWEDBORDERLESS: return SDL_WINDOW_BORDERLESS;
        case GWindowStyle::WINDOWEDLOCKED: return 0;
        case GWindowStyle::FULLSCREENBORDERED: return SDL_WINDOW_FULLSCREEN_DESKTOP;
        case GWindowStyle::FULLSCREENBORDERLESS: return SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        case GWindowStyle::MINIMIZED: return SDL_WINDOW_RESIZABLE | SDL_WINDOW_MINIMIZED;
    }
    known = false;
    return 0;
}

// Empty when SDL's video runs on a display. SDL falls back to a driver without a screen
// when no display can be opened; then this names the display it could not open.
std::string MissingDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool screenless =
        driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (!screenless || (chosen != nullptr && *chosen != '\0')) return std::string();
    const char* display = SDL_getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return "no display to open the window on: DISPLAY is not set";
    return std::string("the display \"") + display + "\" (DISPLAY) could not be opened";
}

}  // namespace

bool GWindow::State::NothingToShow() const {
    if (window == nullptr) return false;
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) return true;
    for (const auto& check : showChecks) {
        if (!check.owner.expired() && check.cannotShow && check.cannotShow()) return true;
    }
    return false;
}

GWindow::State::~State() {
    DestroySDLWindow(*this);
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

GReturn GWindow::Init(int x, int y, int width, int height, GWindowStyle style) {
    initFailure_.clear();
    bool knownStyle = false;
    const Uint32 styleFlags = StyleFlags(style, knownStyle);
    if (!knownStyle) {
        initFailure_ = "unknown window style " + std::to_string(static_cast<int>(style));
        return GReturn::INVALID_ARGUMENT;
    }
    for (const auto& [name, side] : {std::pair{"width", width}, std::pair{"height", height}}) {
        if (side < kSmallestWindowSide || side > kLargestWindowSide) {
            initFailure_ = std::string(name) + " " + std::to_string(side) + " is not between " +
                           std::to_string(kSmallestWindowSide) + " and " + std::to_string(kLargestWindowSide);
            return GReturn::INVALID_ARGUMENT;
        }
    }

    // Said on standard error as before, and kept for the caller's own message.
    const auto fail = [this](const std::string& reason) {
        initFailure_ = reason;
        std::cerr << "[GWindow] " << reason << std::endl;
        return GReturn::FAILURE;
    };
    auto state = std::make_shared<State>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail(std::string("SDL video could not start: ") + SDL_GetError());
    }
    state->videoStarted = true;
    TakeHangUpAsStopRequest();
    // Otherwise the window would be made off screen and fail later for want of Vulkan, with
    // a message that never names the display.
    if (const std::string missing = MissingDisplay(); !missing.empty()) {
        return fail("SDL video could not start: " + missing);
    }
    // SDL_WINDOW_VULKAN: the renderer creates its Vulkan surface on this window.
    state->window = SDL_CreateWindow("", x, y, width, height, styleFlags | SDL_WINDOW_SHOWN | SDL_WINDOW_VULKAN);
    if (state->window == nullptr) return fail(std::string("SDL could not create the window: ") + SDL_GetError());
    state->windowId = SDL_GetWindowID(state->window);
    OpenWindows()[state->windowId] = state;
    state_ = std::move(state);
    return GReturn::SUCCESS;
}

GReturn GWindow::SetTitle(const std::string& utf8Title) {
    if (!state_) return GReturn::EMPTY_PROXY;
    if (state_->window == nullptr) return GReturn::FAILURE;
    SDL_SetWindowTitle(state_->window, utf8Title.c_str());
    return GReturn::SUCCESS;
}

GReturn GWindow::PumpMessages() {
    if (!state_) return GReturn::EMPTY_PROXY;
    if (state_->window == nullptr) return GReturn::FAILURE;
    // Keep this window alive for the whole pump, even if a listener drops the last handle.
    const std::shared_ptr<State> state = state_;

    auto& listeners = state->messageListeners;
    for (std::size_t i = 0; i < listeners.size();) {
        if (listeners[i].owner.expired()) {
            listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    const auto starting = listeners;
    for (const auto& listener : starting) {
        if (listener.pumpStarting) listener.pumpStarting();
    }

    auto& checks = state->showChecks;
    checks.erase(std::remove_if(checks.begin(), checks.end(),
                                [](const State::ShowCheck& check) { return check.owner.expired(); }),
                 checks.end());
    if (state->NothingToShow()) WaitForEvent(state->lastPump + kFramePeriod);
    state->lastPump = std::chrono::steady_clock::now();

    SendPendingHangUp();
    SDL_Event event;
    while (SDL_PollEvent(&event)) Dispatch(event);

    if (state->closeRequested && state->window != nullptr) {
        const auto closeListeners = state->closeListeners;
        for (const auto& listener : closeListeners) listener();
        DestroySDLWindow(*state);
    }
    return GReturn::SUCCESS;
}

GReturn GWindow::QueryClientWidth(unsigned int& width) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    if (state_->detached) {
        width = state_->detachedWidth;
        return GReturn::SUCCESS;
    }
    if (state_->window == nullptr) return GReturn::FAILURE;
    int w = 0, h = 0;
    SDL_GetWindowSize(state_->window, &w, &h);
    width = static_cast<unsigned int>(w);
    return GReturn::SUCCESS;
}

GReturn GWindow::QueryClientHeight(unsigned int& height) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    if (state_->detached) {
        height = state_->detachedHeight;
        return GReturn::SUCCESS;
    }
    if (state_->window == nullptr) return GReturn::FAILURE;
    int w = 0, h = 0;
    SDL_GetWindowSize(state_->window, &w, &h);
    height = static_cast<unsigned int>(h);
    return GReturn::SUCCESS;
}

SDL_Window* GWindow::GetSDLWindow() const { return state_ ? state_->window : nullptr; }

void GWindow::AddCloseListener(std::function<void()> listener) {
    if (state_ && listener) state_->closeListeners.push_back(std::move(listener));
}

void GWindow::AddMessageListener(std::weak_ptr<void> owner, std::function<void()> pumpStarting,
                                 std::function<void(const SDL_Event&)> onMessage) {
    if (!state_) return;
    state_->messageListeners.push_back({std::move(owner), std::move(pumpStarting), std::move(onMessage)});
}

void GWindow::AddShowCheck(std::weak_ptr<void> owner, std::function<bool()> cannotShow) {
    if (!state_) return;
    state_->showChecks.push_back({std::move(owner), std::move(cannotShow)});
}

GReturn GWindow::InitDetached(unsigned int width, unsigned int height) {
    auto state = std::make_shared<State>();
    state->detached = true;
    state->detachedWidth = width;
    state->detachedHeight = height;
    state_ = std::move(state);
    return GReturn::SUCCESS;
}

void GWindow::SimulateClientSize(unsigned int width, unsigned int height) {
    if (!state_ || !state_->detached) return;
    state_->detachedWidth = width;
    state_->detachedHeight = height;
}

bool StopRequested() {
    // SDL's signal handler only marks the quit; pumping sends it.
    SDL_PumpEvents();
    SendPendingHangUp();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

}  // namespace SYSTEM
}  // namespace GW
