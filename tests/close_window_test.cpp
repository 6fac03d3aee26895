// Our window-close helper on a busy display: other programs' windows appear and vanish while
// it searches the window tree, as when tests run side by side on one Xvfb.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/game_process.h"
#include "support/temp_folder.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

// A process of its own that creates and destroys named top-level windows as fast as the
// display takes them, for as long as this object lives.
class WindowChurn {
public:
    WindowChurn() : pid_(::fork()) {
        if (pid_ == 0) Run();
    }
    ~WindowChurn() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WindowChurn(const WindowChurn&) = delete;
    WindowChurn& operator=(const WindowChurn&) = delete;

private:
    [[noreturn]] static void Run() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) ::_exit(1);
        const Window root = DefaultRootWindow(display);
        while (true) {
            Window windows[16];
            for (Window& window : windows) {
                window = XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0);
                XStoreName(display, window, "churn");
            }
            XFlush(display);
            for (Window window : windows) XDestroyWindow(display, window);
            XSync(display, False);
        }
    }

    pid_t pid_;
};

struct HelperRun {
    int status = -1;
    std::string errors;
};

HelperRun RunHelper(const std::string& title, const testsupport::TempFolder& logs) {
    const pid_t helper =
        testsupport::detail::Spawn({std::string(VEXBANE_TOOLS_DIR) + "/vexbane_close_window", title, "1.5"},
                                   logs.path(), logs.path() / "out", logs.path() / "err", true);
    HelperRun run;
    EXPECT_TRUE(testsupport::detail::Wait(helper, std::chrono::seconds(30), run.status));
    run.errors = testsupport::ReadFile(logs.path() / "err");
    return run;
}

}  // namespace

TEST(CloseWindowHelper, KeepsSearchingAndWaitingWhileOtherWindowsVanish) {
    if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    testsupport::TempFolder logs;
    WindowChurn churn;

    // No such window: it looks until its time is up and says so.
    HelperRun missing = RunHelper("No Such Window", logs);
    EXPECT_EQ(missing.status, 1) << missing.errors;
    EXPECT_EQ(missing.errors, "close_window: no window titled \"No Such Window\"\n");

    // A window that ignores the request: found, asked, and reported still open.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window stubborn = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
    XStoreName(display, stubborn, "Stubborn Window");
    XSync(display, False);
    HelperRun ignored = RunHelper("Stubborn Window", logs);
    XDestroyWindow(display, stubborn);
    XCloseDisplay(display);
    EXPECT_EQ(ignored.status, 3) << ignored.errors;
    EXPECT_EQ(ignored.errors, "close_window: \"Stubborn Window\" still open 1.5 s after the close request\n");
}
