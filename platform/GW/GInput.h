#pragma once
// Keyboard, mouse and controller input. GInput reports the immediate state of keys and
// buttons by the kit's codes (UTIL::InputCode) and the mouse position in client pixels.
// States change only while the window's messages are pumped. A key or button that went down
// during a pump reads as held until the next pump begins, even if it came up again inside
// the same pump, so a quick tap is never lost between two frames.
#include <memory>

#include "GW/GCore.h"
#include "GW/GWindow.h"

namespace GW {
namespace INPUT {

// Key and button codes of the kit (the ones the game polls; UTIL::InputCode names them).
enum GInputCode : int {
    G_KEY_UNKNOWN = 0,
    G_KEY_ESCAPE = 1,
    G_KEY_ENTER = 8,
    G_KEY_SPACE = 23,
    G_KEY_UP = 29,
    G_KEY_LEFT = 31,
    G_KEY_RIGHT = 32,
    G_KEY_DOWN = 34,
    G_BUTTON_LEFT = 200,
    G_BUTTON_RIGHT = 201,
    G_BUTTON_MIDDLE = 202,
};
inline constexpr int kInputCodeCount = 256;

// The kit's code of an SDL scancode (G_KEY_UNKNOWN for keys the kit does not track; the
// keypad's Enter is not Enter).
int InputCodeFromScancode(int sdlScancode);
// The kit's code of an SDL mouse button number (G_KEY_UNKNOWN for others).
int InputCodeFromMouseButton(int sdlButton);

class GInput {
public:
    // Attaches to the window: from now on its pump updates this object.
    GReturn Init(const GW::SYSTEM::GWindow& window);
    GReturn Create(const GW::SYSTEM::GWindow& window) { return Init(window); }

    // 1.0 when held, 0.0 when not. INVALID_ARGUMENT for a code outside 0..255,
    // EMPTY_PROXY for an empty handle.
    GReturn QueryKeyState(int keyCode, float& outState) const;
    GReturn QueryMousePosition(float& outX, float& outY) const;

    // Test seam: an input with no window, fed by the calls below as a pump would feed it.
    GReturn InitDetached();
    void SimulatePumpStart();
    void SimulateKey(int keyCode, bool down);
    void SimulateMousePosition(float x, float y);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Keyboard and mouse events as they happen, pushed to registered responders and caches.
class GBufferedInput : public GW::CORE::GEventGenerator {
public:
    enum class Events : int { KEYPRESSED = 0, KEYRELEASED, BUTTONPRESSED, BUTTONRELEASED, MOUSESCROLL };
    struct EVENT_DATA {
        int data = 0;  // the key or button code, or the scroll amount
        int x = 0, y = 0;
    };

    GReturn Init(const GW::SYSTEM::GWindow& window);
    GReturn Create(const GW::SYSTEM::GWindow& window) { return Init(window); }

private:
    std::shared_ptr<int> listenerOwner_;
};

// Game controllers. The game never reads them, so no device is polled: the object exists so
// that caches can be registered with it like with the other inputs.
class GController : public GW::CORE::GEventGenerator {
public:
    enum class Events : int {
        CONTROLLERBUTTONVALUECHANGED = 0,
        CONTROLLERAXISVALUECHANGED,
        CONTROLLERCONNECTED,
        CONTROLLERDISCONNECTED
    };
    struct EVENT_DATA {
        int controllerIndex = 0;
        int inputCode = 0;
        float inputValue = 0.0f;
    };

    GReturn Init();
    GReturn Create() { return Init(); }
};

}  // namespace INPUT
}  // namespace GW
