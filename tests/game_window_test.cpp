// The SDL window and the input it feeds, on a real display (Xvfb under scripts/test), and
// the application set-up and close sequence in-process on that window; in child processes,
// what the window says when there is no display to open it on.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <entt/entt.hpp>

#include "GW/GInput.h"
#include "GW/GVulkanSurface.h"
#include "GW/GWindow.h"
#include "app/application_setup.h"
#include "app/game_config.h"
#include "app/main_loop.h"
#include "app/window_systems.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "support/game_process.h"

namespace {

void PushWindowEvent(const GW::SYSTEM::GWindow& window, Uint8 windowEvent) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = windowEvent;
    event.window.windowID = SDL_GetWindowID(window.GetSDLWindow());
    SDL_PushEvent(&event);
}

void PushKey(const GW::SYSTEM::GWindow& window, SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(window.GetSDLWindow());
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

void PushMouseMotion(const GW::SYSTEM::GWindow& window, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(window.GetSDLWindow());
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

int ticks = 0;
void CountTick(entt::registry&, entt::entity) { ++ticks; }

// The main loop on a window hidden for the first kHiddenTicks ticks, shown for kShownTicks
// more and then closed: each tick's time and frame time.
struct HiddenWindowRun {
    static constexpr std::size_t kHiddenTicks = 40, kShownTicks = 120;
    GW::SYSTEM::GWindow window;
    std::vector<std::chrono::steady_clock::time_point> times;
    std::vector<double> deltas;
};
HiddenWindowRun* hiddenRun = nullptr;
void RecordHiddenWindowTick(entt::registry& registry, entt::entity) {
    hiddenRun->times.push_back(std::chrono::steady_clock::now());
    hiddenRun->deltas.push_back(registry.ctx().get<UTIL::DeltaTime>().seconds);
    const std::size_t count = hiddenRun->times.size();
    if (count == HiddenWindowRun::kHiddenTicks) SDL_ShowWindow(hiddenRun->window.GetSDLWindow());
    if (count == HiddenWindowRun::kHiddenTicks + HiddenWindowRun::kShownTicks)
        PushWindowEvent(hiddenRun->window, SDL_WINDOWEVENT_CLOSE);
}

// A display number no X server answers on: neither its socket nor its lock file exists.
std::string UnusedDisplay() {
    for (int number = 300; number < 1000; ++number) {
        const std::string n = std::to_string(number);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) && !std::filesystem::exists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    return "";
}

struct InitOutcome {
    int result = -1;
    std::string failure;
};

// GWindow::Init of a 64x64 window in a child process with the given environment (a null
// value removes the variable): SDL's video state and DISPLAY of this process, which the
// tests after this one use, stay as they are.
InitOutcome InitInChild(const std::vector<std::pair<const char*, const char*>>& environment) {
    int report[2];
    if (::pipe(report) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        std::string text;
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            text = "-1\nSDL video was already running in the test process";
        } else {
            for (const auto& [name, value] : environment) {
                if (value == nullptr) {
                    ::unsetenv(name);
                } else {
                    ::setenv(name, value, 1);
                }
            }
            GW::SYSTEM::GWindow window;
            const GW::GReturn result = window.Init(0, 0, 64, 64, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED);
            text = std::to_string(static_cast<int>(result)) + "\n" + window.InitFailure();
        }
        const ssize_t written = ::write(report[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    InitOutcome outcome;
    const std::size_t newline = text.find('\n');
    if (newline == std::string::npos) return outcome;
    outcome.result = std::stoi(text.substr(0, newline));
    outcome.failure = text.substr(newline + 1);
    return outcome;
}

}  // namespace

class GameWindowTest : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    }
};

TEST_F(GameWindowTest, OpensWithItsSizeAndTitle) {
    GW::SYSTEM::GWindow window;
    ASSERT_EQ(window.Init(10, 20, 640, 360, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED), GW::GReturn::SUCCESS);
    ASSERT_NE(window.GetSDLWindow(), nullptr);
    EXPECT_EQ(window.SetTitle("Vexbane \xE2\x9C\x93"), GW::GReturn::SUCCESS);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSDLWindow()), "Vexbane \xE2\x9C\x93");
    unsigned width = 0, height = 0;
    EXPECT_EQ(window.QueryClientWidth(width), GW::GReturn::SUCCESS);
    EXPECT_EQ(window.QueryClientHeight(height), GW::GReturn::SUCCESS);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 360u);
    EXPECT_TRUE(SDL_GetWindowFlags(window.GetSDLWindow()) & SDL_WINDOW_RESIZABLE);

    EXPECT_EQ(GW::SYSTEM::GWindow().PumpMessages(), GW::GReturn::EMPTY_PROXY);
}

// SDL refuses sides beyond 16384 with a message that names neither side; the window layer
// says which side it was and what it takes.
TEST_F(GameWindowTest, SidesFromOneTo16384AreTakenAndOthersRefusedWithTheSideNamed) {
    struct Case {
        int width, height;
        const char* failure;  // empty: opens
    };
    const Case cases[] = {
        {1, 1, ""},
        {16384, 64, ""},
        {64, 16384, ""},
        {0, 64, "width 0 is not between 1 and 16384"},
        {-5, 64, "width -5 is not between 1 and 16384"},
        {16385, 64, "width 16385 is not between 1 and 16384"},
        {64, 100000, "height 100000 is not between 1 and 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        GW::SYSTEM::GWindow window;
        const GW::GReturn result = window.Init(0, 0, c.width, c.height, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED);
        EXPECT_EQ(window.InitFailure(), c.failure);
        if (*c.failure != '\0') {
            EXPECT_EQ(result, GW::GReturn::INVALID_ARGUMENT);
            EXPECT_FALSE(window.IsOpen());
            continue;
        }
        ASSERT_EQ(result, GW::GReturn::SUCCESS);
        unsigned width = 0, height = 0;
        window.QueryClientWidth(width);
        window.QueryClientHeight(height);
        EXPECT_EQ(width, static_cast<unsigned>(c.width));
        EXPECT_EQ(height, static_cast<unsigned>(c.height));
    }
}

// Without a display SDL starts its screenless driver instead, and the window then fails for
// want of Vulkan: the player must hear about the display instead.
TEST(GameWindowWithoutADisplay, InitNamesTheDisplayThatCouldNotBeOpened) {
    const std::string unused = UnusedDisplay();
    ASSERT_FALSE(unused.empty());
    struct Case {
        const char* display;  // null: not set
        const char* videoDriver;  // null: SDL chooses
        std::string failure;
    };
    const Case cases[] = {
        {nullptr, nullptr, "SDL video could not start: no display to open the window on: DISPLAY is not set"},
        {unused.c_str(), nullptr,
         "SDL video could not start: the display \"" + unused + "\" (DISPLAY) could not be opened"},
        // A screenless driver the player asked for is kept; the failure is then SDL's own.
        {nullptr, "offscreen", "SDL could not create the window: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        const InitOutcome outcome =
            InitInChild({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr}, {"SDL_VIDEODRIVER", c.videoDriver}});
        EXPECT_EQ(outcome.result, static_cast<int>(GW::GReturn::FAILURE)) << outcome.failure;
        EXPECT_EQ(outcome.failure.substr(0, c.failure.size()), c.failure);
    }
}

TEST_F(GameWindowTest, CloseRequestRunsListenersThenReportsTheWindowGone) {
    GW::SYSTEM::GWindow window;
    ASSERT_EQ(window.Init(0, 0, 320, 240, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED), GW::GReturn::SUCCESS);
    std::vector<std::string> calls;
    GW::SYSTEM::GWindow copy = window;  // handles share the window
    window.AddCloseListener(
        [&] { calls.push_back(copy.GetSDLWindow() != nullptr ? "first, window alive" : "first, gone"); });
    window.AddCloseListener([&] { calls.push_back("second"); });

    EXPECT_EQ(window.PumpMessages(), GW::GReturn::SUCCESS);
    EXPECT_TRUE(calls.empty());

    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(window.PumpMessages(), GW::GReturn::SUCCESS) << "the pump that handles the close still succeeds";
    EXPECT_EQ(calls, (std::vector<std::string>{"first, window alive", "second"}));
    EXPECT_EQ(copy.GetSDLWindow(), nullptr);
    EXPECT_TRUE(G_FAIL(window.PumpMessages()));
    EXPECT_TRUE(G_FAIL(copy.PumpMessages()));
    unsigned width = 0;
    EXPECT_TRUE(G_FAIL(window.QueryClientWidth(width)));
    EXPECT_EQ(calls.size(), 2u) << "listeners run once";
}

TEST_F(GameWindowTest, InputChangesOnlyInsideThePumpAndKeepsTaps) {
    GW::SYSTEM::GWindow window;
    ASSERT_EQ(window.Init(0, 0, 320, 240, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED), GW::GReturn::SUCCESS);
    GW::INPUT::GInput input;
    ASSERT_EQ(input.Init(window), GW::GReturn::SUCCESS);
    GW::INPUT::GBufferedInput buffered;
    ASSERT_EQ(buffered.Init(window), GW::GReturn::SUCCESS);
    GW::CORE::GEventCache cache;
    cache.Init(32);
    buffered.AddCache(cache);

    float state = 0.0f;
    PushKey(window, SDL_SCANCODE_SPACE, true);
    PushMouseMotion(window, 100, 50);
    input.QueryKeyState(UTIL::InputCode::SPACE, state);
    EXPECT_EQ(state, 0.0f) << "nothing changes before the pump";

    window.PumpMessages();
    input.QueryKeyState(UTIL::InputCode::SPACE, state);
    EXPECT_EQ(state, 1.0f);
    float x = 0, y = 0;
    input.QueryMousePosition(x, y);
    EXPECT_EQ(x, 100.0f);
    EXPECT_EQ(y, 50.0f);

    PushKey(window, SDL_SCANCODE_SPACE, false);
    PushKey(window, SDL_SCANCODE_RETURN, true);
    PushKey(window, SDL_SCANCODE_RETURN, false);
    window.PumpMessages();
    input.QueryKeyState(UTIL::InputCode::SPACE, state);
    EXPECT_EQ(state, 0.0f);
    input.QueryKeyState(UTIL::InputCode::ENTER, state);
    EXPECT_EQ(state, 1.0f) << "a tap within one pump reads as held until the next pump";
    window.PumpMessages();
    input.QueryKeyState(UTIL::InputCode::ENTER, state);
    EXPECT_EQ(state, 0.0f);

    unsigned events = 0;
    cache.GetCount(events);
    EXPECT_EQ(events, 4u) << "buffered input saw every press and release";
}

TEST_F(GameWindowTest, SetUpBuildsTheApplicationEntityAndTheCloseSequenceRuns) {
    entt::registry registry;
    ConnectWindowSystems(registry);
    registry.on_update<GAME::GameManager>().connect<&CountTick>();
    auto config = GameConfig::FromText(
        "[Level1]\nlevelFile=../Levels/GameLevel.json\nmodelPath=../Models\n"
        "[Window]\nwidth=0x500\nheight=720\nxstart=0\nystart=0\n"
        "[Shaders]\nvertex=../Shaders/VertexShader.hlsl\npixel=../Shaders/PixelShader.hlsl\n");
    registry.ctx().emplace<UTIL::Config>(UTIL::Config{config});
    registry.ctx().emplace<UI::UIManager>();

    const entt::entity application = SetUpApplication(registry);
    ASSERT_TRUE(
        (registry.all_of<DRAW::CPULevel, APP::Window, GW::SYSTEM::GWindow, DRAW::VulkanRendererInitialization,
                         DRAW::VulkanRenderer, DRAW::GPULevel, GW::CORE::GEventResponder, DRAW::Camera>(application)));
    EXPECT_EQ(registry.get<DRAW::CPULevel>(application).levelFile, "../Levels/GameLevel.json");
    EXPECT_EQ(registry.get<DRAW::CPULevel>(application).modelPath, "../Models");
    const APP::Window& description = registry.get<APP::Window>(application);
    EXPECT_EQ(description.title, "Vexbane");
    EXPECT_EQ(description.style, 0);
    const GW::SYSTEM::GWindow window = registry.get<GW::SYSTEM::GWindow>(application);
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetSDLWindow()), "Vexbane");
    const DRAW::VulkanRendererInitialization& settings = registry.get<DRAW::VulkanRendererInitialization>(application);
    EXPECT_EQ(settings.vertexShader, "../Shaders/VertexShader.hlsl");
    EXPECT_EQ(settings.pixelShader, "../Shaders/PixelShader.hlsl");
    EXPECT_FLOAT_EQ(settings.clearColor.float32[2], 0.15f);
    EXPECT_FLOAT_EQ(settings.fovDegrees, 75.0f);

    const UI::UIManager& ui = registry.ctx().get<UI::UIManager>();
    EXPECT_EQ(ui.referenceWidth, 1280u);
    EXPECT_EQ(ui.referenceHeight, 720u);
    EXPECT_EQ(ui.input, registry.ctx().find<UTIL::Input>());
    EXPECT_EQ(ui.config, config);
    EXPECT_NE(registry.ctx().find<GW::CORE::GEventCache>(), nullptr);
    EXPECT_NE(registry.ctx().find<UTIL::ModelManager>(), nullptr);

    // Stand in for the surface: when the window closes it tells the application's responder
    // before it frees anything, from inside the pump.
    struct FakeSurface : GW::CORE::GEventGenerator {};
    FakeSurface surface;
    surface.AddResponder(registry.get<GW::CORE::GEventResponder>(application));
    GW::SYSTEM::GWindow listenerWindow = window;
    listenerWindow.AddCloseListener([&surface] {
        GW::GEvent releasing;
        releasing.Write(GW::I::GVulkanSurfaceInterface::Events::SURFACE_RELEASING,
                        GW::I::GVulkanSurfaceInterface::EVENT_DATA{});
        surface.Push(releasing);
    });
    registry.emplace<GAME::GameManager>(registry.create());
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    ticks = 0;
    RunMainLoop(registry);
    EXPECT_FALSE(registry.all_of<DRAW::VulkanRenderer>(application)) << "the responder removed the renderer";
    EXPECT_TRUE(registry.all_of<APP::WindowClosed>(application));
    EXPECT_EQ(ticks, 3) << "pass N closes, N+1 finds the window gone, N+2 ends the loop";
}

// A hidden window (what a minimise or an unmap leaves) has nothing to show: the main loop
// waits for its events up to a frame period per pass, and the game behind it still steps by
// real frame times. Shown again, the passes run free at once.
TEST_F(GameWindowTest, WhileHiddenTheMainLoopRunsAtTheFrameRateWithFrameLongSteps) {
    entt::registry registry;
    ConnectWindowSystems(registry);
    registry.on_update<GAME::GameManager>().connect<&RecordHiddenWindowTick>();
    const entt::entity application = registry.create();
    registry.emplace<APP::Window>(application, APP::Window{0, 0, 320, 240, 0, "Hidden"});
    HiddenWindowRun run;
    run.window = registry.get<GW::SYSTEM::GWindow>(application);
    hiddenRun = &run;
    registry.emplace<GAME::GameManager>(registry.create());
    SDL_HideWindow(run.window.GetSDLWindow());
    RunMainLoop(registry);
    hiddenRun = nullptr;
    ASSERT_TRUE(registry.all_of<APP::WindowClosed>(application));

    // The first few passes wake for the events of the hide itself.
    constexpr std::size_t kSettled = 4, kShown = HiddenWindowRun::kHiddenTicks;
    const double hidden = std::chrono::duration<double>(run.times[kShown - 1] - run.times[kSettled]).count();
    EXPECT_LE(static_cast<double>(kShown - 1 - kSettled), 60.0 * hidden + 2) << "passes in " << hidden << " s";
    std::vector<double> steps(run.deltas.begin() + kSettled + 1, run.deltas.begin() + kShown);
    std::sort(steps.begin(), steps.end());
    const double median = steps[steps.size() / 2];
    EXPECT_GE(median, 0.016) << "the game's step while hidden";
    EXPECT_LT(median, kMaxFrameSeconds) << "the game's step while hidden";

    const double shown = std::chrono::duration<double>(run.times.back() - run.times[kShown]).count();
    EXPECT_LT(shown, 1.0) << HiddenWindowRun::kShownTicks << " passes of the shown window";
}

// What a surface on the window says about its last frame paces the pump the same way, for as
// long as the surface lives.
TEST_F(GameWindowTest, AShowCheckThatCannotShowPacesThePumpWhileItsOwnerLives) {
    GW::SYSTEM::GWindow window;
    ASSERT_EQ(window.Init(0, 0, 320, 240, GW::SYSTEM::GWindowStyle::WINDOWEDBORDERED), GW::GReturn::SUCCESS);
    auto owner = std::make_shared<int>(0);
    bool cannotShow = true;
    window.AddShowCheck(owner, [&cannotShow] { return cannotShow; });
    const auto secondsFor = [&window](int pumps) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < pumps; ++i) window.PumpMessages();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // Thirty pumps take thirty frame periods; a few of them may wake early for the events of
    // the window's opening.
    EXPECT_GE(secondsFor(31), 25.0 / 60.0) << "pumps while the surface could not show";
    cannotShow = false;
    EXPECT_LT(secondsFor(100), 0.5) << "pumps once it shows again";
    cannotShow = true;
    owner.reset();
    EXPECT_LT(secondsFor(100), 0.5) << "pumps after the surface went";
}
