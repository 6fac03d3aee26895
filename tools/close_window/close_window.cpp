// vexbane_close_window [--print-size] [--pid PID] TITLE [TIMEOUT_SECONDS]
//
// Finds the top-level window titled TITLE on $DISPLAY (waiting up to TIMEOUT_SECONDS,
// default 10, for it to appear) and sends it the WM_DELETE_WINDOW request a window manager
// sends when its close button is pressed. With --print-size it first writes the window's
// size as "WIDTHxHEIGHT" and a line end to standard output. With --pid only a window of
// that process (_NET_WM_PID) counts, so tests running side by side on one display never
// close each other's windows. Under Xvfb there is no window manager, and
// destroying the window instead would kill the program with BadWindow. After the request it
// waits, again up to TIMEOUT_SECONDS, for the window to go.
// Exit status: 0 closed, 1 no such window in time, 2 no display or bad arguments, 3 the
// window was still open when the wait ended.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string WindowTitle(Display* display, Window window) {
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long itemCount = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8String, &actualType, &actualFormat,
                           &itemCount, &bytesLeft, &data) == Success &&
        data != nullptr) {
        std::string title(reinterpret_cast<char*>(data), itemCount);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        std::string title(name);
        XFree(name);
        return title;
    }
    return std::string();
}

long WindowPid(Display* display, Window window) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long itemCount = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &actualType, &actualFormat, &itemCount,
                           &bytesLeft, &data) == Success &&
        data != nullptr) {
        if (itemCount == 1 && actualFormat == 32) pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

Window FindWindow(Display* display, Window parent, const std::string& title, long pid) {
    if (WindowTitle(display, parent) == title && (pid < 0 || WindowPid(display, parent) == pid)) return parent;
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &childCount)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < childCount && found == 0; ++i) {
        found = FindWindow(display, children[i], title, pid);
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Windows of other programs come and go while the tree is searched, and ours goes once it
// has been asked to close: a request about a vanished window fails (the calls above then
// report nothing found), which is no reason to end this program, as Xlib's default handler
// would.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

std::chrono::steady_clock::time_point SecondsFromNow(double seconds) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

}  // namespace

int main(int argc, char** argv) {
    bool printSize = false;
    long pid = -1;
    int first = 1;
    while (first < argc && argv[first][0] == '-' && argv[first][1] == '-') {
        if (std::strcmp(argv[first], "--print-size") == 0) {
            printSize = true;
            first += 1;
        } else if (std::strcmp(argv[first], "--pid") == 0 && first + 1 < argc) {
            pid = std::atol(argv[first + 1]);
            first += 2;
        } else {
            break;
        }
    }
    if (argc - first < 1 || argc - first > 2) {
        std::fprintf(stderr, "usage: %s [--print-size] [--pid PID] TITLE [TIMEOUT_SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string title = argv[first];
    const double timeoutSeconds = argc - first == 2 ? std::atof(argv[first + 1]) : 10.0;

    XSetErrorHandler(IgnoreXErrors);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "close_window: cannot open display\n");
        return 2;
    }

    auto deadline = SecondsFromNow(timeoutSeconds);
    Window target = 0;
    while (true) {
        target = FindWindow(display, DefaultRootWindow(display), title, pid);
        if (target != 0 || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (target == 0) {
        std::fprintf(stderr, "close_window: no window titled \"%s\"\n", title.c_str());
        XCloseDisplay(display);
        return 1;
    }

    if (printSize) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, target, &attributes)) {
            std::printf("%dx%d\n", attributes.width, attributes.height);
            std::fflush(stdout);
        }
    }

    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);

    // One request is enough: it waits in the game's queue until the game reads it. A window
    // that is still open at the end is a fault of the program, reported as such.
    deadline = SecondsFromNow(timeoutSeconds);
    while (FindWindow(display, DefaultRootWindow(display), title, pid) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "close_window: \"%s\" still open %g s after the close request\n", title.c_str(),
                         timeoutSeconds);
            XCloseDisplay(display);
            return 3;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    XCloseDisplay(display);
    return 0;
}
