#pragma once
// Components and context variables of the APP namespace shared by several subsystems.
#include <cstdint>
#include <string>

namespace APP {

// ---- Application shell ----

// The game window. Emplacing it opens the window (CreateAppWindow); patching it runs the
// window's frame (UpdateAppWindow): pump, then draw when the window is still there.
struct Window {
    int32_t x = 0;  // left edge of the window
    int32_t y = 0;  // top edge of the window
    int32_t width = 0;  // client area in pixels
    int32_t height = 0;
    int32_t style = 0;  // GW::SYSTEM::GWindowStyle; 0 is a bordered, sizable window
    std::string title;
};

// Why the entity's window could not open (GWindow::InitFailure), left by CreateAppWindow
// for the set-up's fatal message.
struct WindowOpenFailure {
    std::string reason;
};

// Tag of a window entity whose window is gone or was closed from the main menu.
struct WindowClosed {};

}  // namespace APP
