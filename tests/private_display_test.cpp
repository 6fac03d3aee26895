// The X displays the tests start keep taking clients. An X server resets itself whenever its
// last client disconnects, unless told not to: it forgets what its clients stored (atoms,
// properties) and drops the connections that arrive during the reset, and SDL, finding no X,
// falls back to a driver on which no Vulkan window can be made. A test that opens and closes
// windows one after another is exactly such a run of last clients.
#include <gtest/gtest.h>

#include <string>

#include "support/private_display.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

TEST(PrivateDisplay, KeepsWhatItsClientsStoredAndTakesEveryNewClient) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";

    Display* first = XOpenDisplay(display.name().c_str());
    ASSERT_NE(first, nullptr);
    XInternAtom(first, "VEXBANE_DISPLAY_PROBE", False);
    XSync(first, False);
    XCloseDisplay(first);

    // Each connection below is the display's only client, and leaves again. A server that
    // reset after any of them has forgotten the atom (or refused the next connection);
    // without the fix most of these cycles see a reset.
    for (int cycle = 0; cycle < 100; ++cycle) {
        Display* next = XOpenDisplay(display.name().c_str());
        ASSERT_NE(next, nullptr) << "connection " << cycle << " was refused";
        const Atom probe = XInternAtom(next, "VEXBANE_DISPLAY_PROBE", True);
        XCloseDisplay(next);
        ASSERT_NE(probe, static_cast<Atom>(None)) << "the display reset before connection " << cycle;
    }
}
