/*
 * Turns SDL window messages into the kit's input codes. GInput keeps two per-code arrays and a
 * mouse position in shared State, which the window's pump updates through listeners holding only a
 * weak pointer. GBufferedInput turns the same messages into GEvents pushed through a generator
 * copy that shares its responders and caches. GController creates a generator and nothing else.
 * Both translation functions map anything they do not know to G_KEY_UNKNOWN (0).
 */
#include "GW/GInput.h"

#include <array>

#include <SDL2/SDL.h>

namespace GW {
namespace INPUT {

int InputCodeFromScancode(int sdlScancode) {
    switch (sdlScancode) {
        case SDL_SCANCODE_ESCAPE: return G_KEY_ESCAPE;
        case SDL_SCANCODE_RETURN: return G_KEY_ENTER;
        case SDL_SCANCODE_SPACE: return G_KEY_SPACE;
        case SDL_SCANCODE_UP: return G_KEY_UP;
        case SDL_SCANCODE_LEFT: return G_KEY_LEFT;
        case SDL_SCANCODE_RIGHT: return G_KEY_RIGHT;
        case SDL_SCANCODE_DOWN: return G_KEY_DOWN;
        default: return G_KEY_UNKNOWN;
    }
}

int InputCodeFromMouseButton(int sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT: return G_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT: return G_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return G_BUTTON_MIDDLE;
        default: return G_KEY_UNKNOWN;
    }
}

struct GInput::State {
    // Indexed by kit code; the kInputCodeCount entries match the 0..255 range that QueryKeyState
    // accepts.
    std::array<bool, kInputCodeCount> down{};
    // Went down during the current pump: reads as held until the next pump starts.
    std::array<bool, kInputCodeCount> pressedThisPump{};
    float mouseX = 0.0f;
    float mouseY = 0.0f;

    // Called as each pump starts, so taps recorded during the previous pump stop reading as held.
    void PumpStarting() { pressedThisPump.fill(false); }

    void SetKey(int code, bool isDown) {
        // Code 0 and anything past the table is dropped, so untracked keys and buttons never reach
        // the arrays.
        if (code <= G_KEY_UNKNOWN || code >= kInputCodeCount) return;
        down[code] = isDown;
        // A release never clears pressedThisPump. A key pressed and released within one pump ends
        // with down false and pressedThisPump true, so QueryKeyState still gives 1.0 until the
        // next PumpStarting.
        if (isDown) pressedThisPump[code] = true;
    }

    void OnMessage(const SDL_Event& event) {
        switch (event.type) {
            case SDL_KEYDOWN: SetKey(InputCodeFromScancode(event.key.keysym.scancode), true); break;
            case SDL_KEYUP: SetKey(InputCodeFromScancode(event.key.keysym.scancode), false); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Button messages also update the position, so a click records where it happened
                // even without a motion message before it.
                mouseX = static_cast<float>(event.button.x);
                mouseY = static_cast<float>(event.button.y);
                SetKey(InputCodeFromMouseButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEMOTION:
                mouseX = static_cast<float>(event.motion.x);
                mouseY = static_cast<float>(event.motion.y);
                break;
            default: break;
        }
    }
};

GReturn GInput::Init(const GW::SYSTEM::GWindow& window) {
    // The state is created before the window check, so an INVALID_ARGUMENT result still leaves a
    // handle whose queries succeed, reading every key as 0.0 and the mouse at 0,0.
    state_ = std::make_shared<State>();
    if (!window.IsOpen()) return GReturn::INVALID_ARGUMENT;
    // The listeners capture only a weak pointer, so the window does not keep this input alive.
    // Once the last GInput handle is gone, the callbacks do nothing.
    std::weak_ptr<State> weak = state_;
    GW::SYSTEM::GWindow target = window;
    target.AddMessageListener(
        state_,
        [weak] {
            if (auto state = weak.lock()) state->PumpStarting();
        },
        [weak](const SDL_Event& event) {
            if (auto state = weak.lock()) state->OnMessage(event);
        });
    return GReturn::SUCCESS;
}

// Same state as Init but no listeners, so values change only through the Simulate calls.
GReturn GInput::InitDetached() {
    state_ = std::make_shared<State>();
    return GReturn::SUCCESS;
}

void GInput::SimulatePumpStart() {
    if (state_) state_->PumpStarting();
}

void GInput::SimulateKey(int keyCode, bool down) {
    if (state_) state_->SetKey(keyCode, down);
}

void GInput::SimulateMousePosition(float x, float y) {
    if (!state_) return;
    state_->mouseX = x;
    state_->mouseY = y;
}

GReturn GInput::QueryKeyState(int keyCode, float& outState) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    if (keyCode < 0 || keyCode >= kInputCodeCount) return GReturn::INVALID_ARGUMENT;
    outState = (state_->down[keyCode] || state_->pressedThisPump[keyCode]) ? 1.0f : 0.0f;
    return GReturn::SUCCESS;
}

GReturn GInput::QueryMousePosition(float& outX, float& outY) const {
    if (!state_) return GReturn::EMPTY_PROXY;
    outX = state_->mouseX;
    outY = state_->mouseY;
    return GReturn::SUCCESS;
}

GReturn GBufferedInput::Init(const GW::SYSTEM::GWindow& window) {
    // CreateGenerator must run before the copy below. The copy shares generatorState_ only if it
    // already exists; otherwise the listener's copy would have no state and every Push would
    // return EMPTY_PROXY.
    CreateGenerator();
    listenerOwner_ = std::make_shared<int>(0);
    if (!window.IsOpen()) return GReturn::INVALID_ARGUMENT;
    GW::CORE::GEventGenerator sender = *this;  // shares this object's responders and caches
    GW::SYSTEM::GWindow target = window;
    target.AddMessageListener(listenerOwner_, nullptr, [sender](const SDL_Event& event) {
        EVENT_DATA data;
        Events kind;
        switch (event.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat messages are dropped, so holding a key yields one KEYPRESSED and
                // later one KEYRELEASED.
                if (event.key.repeat) return;
                kind = event.type == SDL_KEYDOWN ? Events::KEYPRESSED : Events::KEYRELEASED;
                data.data = InputCodeFromScancode(event.key.keysym.scancode);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                kind = event.type == SDL_MOUSEBUTTONDOWN ? Events::BUTTONPRESSED : Events::BUTTONRELEASED;
                // Untracked mouse buttons are still sent, with data 0, whereas GInput ignores
                // them.
                data.data = InputCodeFromMouseButton(event.button.button);
                data.x = event.button.x;
                data.y = event.button.y;
                break;
            case SDL_MOUSEWHEEL:
                kind = Events::MOUSESCROLL;
                // Only the vertical wheel amount is sent; x and y stay 0 for scroll events.
                data.data = event.wheel.y;
                break;
            default: return;
        }
        GEvent sent;
        // Responders must read with GBufferedInput::Events and EVENT_DATA; reading other types
        // gives TYPE_MISMATCH.
        sent.Write(kind, data);
        sender.Push(sent);
    });
    return GReturn::SUCCESS;
}

// Nothing here ever pushes. The generator state exists so that Register and AddCache work the same
// as on the other inputs.
GReturn GController::Init() { return CreateGenerator(); }

}  // namespace INPUT
}  // namespace GW
