// The application shell in-process: the connector list, the frame clock, the main loop's
// passes, the surface responder, the shutdown sequence and the camera.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include <entt/entt.hpp>

#include "GW/GVulkanSurface.h"
#include "app/application_setup.h"
#include "app/connectors.h"
#include "app/game_config.h"
#include "app/main_loop.h"
#include "app/program.h"
#include "app/window_systems.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "game/game_systems.h"
#include "level/level_systems.h"
#include "render/VulkanBuffers.h"
#include "render/renderer_systems.h"
#include "support/temp_folder.h"

namespace {

// These counters are globals shared by every test, so each test resets the one it reads before
// acting.
int ticks = 0;
void CountTick(entt::registry&, entt::entity) { ++ticks; }

int rendererDestructions = 0;
// The printed line lets the shutdown test see where the renderer's destruction falls among the
// cleanup lines.
void CountRendererDestruction(entt::registry&, entt::entity) {
    ++rendererDestructions;
    std::cout << "renderer shutdown ran" << std::endl;
}

int windowClosedSignals = 0;
void CountWindowClosed(entt::registry&, entt::entity) { ++windowClosedSignals; }

// getline drops a final empty line, but a leading line break still gives an empty first line,
// which the shutdown expectations begin with.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(ConnectorList, RunsByRankWhateverTheLinkOrder) {
    // The comparison checks both the function pointers and their order.
    const std::vector<ConnectFunction> expected{ConnectLevelSystems,          ConnectBufferSystems,
                                                ConnectRendererSystems,       ConnectGameSystems,
                                                ConnectMeshCollectionSystems, ConnectWindowSystems};
    EXPECT_EQ(RegisteredConnectors(), expected);
}

TEST(ConnectorList, RunningTwiceLeavesOneHandlerPerSignal) {
    entt::registry registry;
    registry.ctx().emplace<entt::dispatcher>();
    RunConnectors(registry);
    RunConnectors(registry);
    // The tag's construction and its update both count, so a second handler that replaced an
    // existing tag would raise the count to 2.
    registry.on_construct<APP::WindowClosed>().connect<&CountWindowClosed>();
    registry.on_update<APP::WindowClosed>().connect<&CountWindowClosed>();

    // A window that cannot open: its construction handler speaks once per connection.
    const entt::entity entity = registry.create();
    testing::internal::CaptureStdout();
    // A window with all sides 0 cannot open; a single failure message proves that running the
    // connectors twice left one construction handler.
    registry.emplace<APP::Window>(entity, APP::Window{0, 0, 0, 0, 0, "Vexbane"});
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Failed to create window\n");
    EXPECT_FALSE(registry.all_of<GW::SYSTEM::GWindow>(entity));

    // Its update handler marks it closed once: a second handler would replace the tag.
    windowClosedSignals = 0;
    // Patching the window fires its update handler, which tags the window closed because it has no
    // live window handle.
    registry.patch<APP::Window>(entity);
    EXPECT_TRUE(registry.all_of<APP::WindowClosed>(entity));
    EXPECT_EQ(windowClosedSignals, 1);
}

TEST(FrameClock, ClampsLongFramesToAThirtiethOfASecond) {
    // A clock that stands still until the test moves it on.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // The clock reads the captured time point, so each frame lasts exactly as long as the test
    // advances it.
    FrameClock clock([&now] { return now; });
    EXPECT_EQ(clock.NextFrameSeconds(), 0.0) << "the first frame lasts only between two clock readings";

    now += std::chrono::milliseconds(500);
    // 500 ms is clamped to a thirtieth of a second; exact equality holds because the clamp returns
    // the constant itself.
    EXPECT_EQ(clock.NextFrameSeconds(), 0.03333333333333333);

    now += std::chrono::milliseconds(10);
    // 10 ms is under the cap and passes through, compared with rounding allowed.
    EXPECT_DOUBLE_EQ(clock.NextFrameSeconds(), 0.010);
}

TEST(MainLoop, WithoutWindowsOnePassRuns) {
    entt::registry registry;
    registry.on_update<GAME::GameManager>().connect<&CountTick>();
    registry.emplace<GAME::GameManager>(registry.create());
    ticks = 0;
    // With no window entities the loop stops after one pass. That pass patches the GameManager,
    // which fires CountTick, and it stores a DeltaTime in the context.
    RunMainLoop(registry);
    EXPECT_EQ(ticks, 1);
    ASSERT_NE(registry.ctx().find<UTIL::DeltaTime>(), nullptr);
    EXPECT_LE(registry.ctx().get<UTIL::DeltaTime>().seconds, kMaxFrameSeconds);
}

TEST(MainLoop, AWindowMarkedClosedEndsTheLoopOnePassLater) {
    entt::registry registry;
    ConnectWindowSystems(registry);
    registry.on_update<GAME::GameManager>().connect<&CountTick>();
    registry.emplace<GAME::GameManager>(registry.create());

    // A window entity whose handle holds no window: its first pump counts as "window gone".
    const entt::entity window = registry.create();
    // Disconnected so emplacing APP::Window does not try to open a real window; the GWindow
    // emplaced next is default-constructed and holds nothing.
    registry.on_construct<APP::Window>().disconnect<&CreateAppWindow>();
    registry.emplace<APP::Window>(window);
    registry.emplace<GW::SYSTEM::GWindow>(window);
    // An already closed window next to it is counted, never pumped.
    const entt::entity closedWindow = registry.create();
    registry.emplace<APP::Window>(closedWindow);
    registry.emplace<APP::WindowClosed>(closedWindow);

    ticks = 0;
    RunMainLoop(registry);
    EXPECT_TRUE(registry.all_of<APP::WindowClosed>(window));
    EXPECT_EQ(ticks, 2) << "the pass that marks the window, then one more";
}

TEST(SurfaceResponder, OnlyTheReleasingEventRemovesRenderers) {
    entt::registry registry;
    registry.on_destroy<DRAW::VulkanRenderer>().connect<&CountRendererDestruction>();
    const entt::entity first = registry.create();
    const entt::entity second = registry.create();
    registry.emplace<DRAW::VulkanRenderer>(first);
    registry.emplace<DRAW::VulkanRenderer>(second);
    rendererDestructions = 0;

    using Surface = GW::I::GVulkanSurfaceInterface;
    GW::GEvent rebuilt;
    rebuilt.Write(Surface::Events::SWAPCHAIN_REBUILT, Surface::EVENT_DATA{});
    ClearRenderersOnSurfaceRelease(registry, rebuilt);
    // An event written under another enum type must not count, even when its value has the same
    // name.
    enum class Unrelated : int { SURFACE_RELEASING = 1 };
    GW::GEvent unrelated;
    unrelated.Write(Unrelated::SURFACE_RELEASING, Surface::EVENT_DATA{});
    ClearRenderersOnSurfaceRelease(registry, unrelated);
    EXPECT_EQ(registry.view<DRAW::VulkanRenderer>().size(), 2u);

    GW::GEvent releasing;
    releasing.Write(Surface::Events::SURFACE_RELEASING, Surface::EVENT_DATA{});
    testing::internal::CaptureStdout();
    ClearRenderersOnSurfaceRelease(registry, releasing);
    // The release prints lines of its own; they are captured only to keep the test output quiet.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(registry.view<DRAW::VulkanRenderer>().size(), 0u);
    EXPECT_EQ(rendererDestructions, 2);
}

TEST(Shutdown, CleanupLinesInOrderWithTheRendererShutdownBetween) {
    struct Case {
        bool withRenderer;
        std::vector<std::string> expected;
    };
    // The "renderer shutdown ran" line comes from the destroy handler, so it appears only when a
    // renderer exists, between "Destroying renderer..." and "Renderer destroyed".
    const Case cases[] = {
        {true,
         {"", "[Cleanup] Starting shutdown sequence...", "[Cleanup] GPU idle confirmed", "[Cleanup] Game grid cleaned",
          "[Cleanup] Destroying renderer...", "renderer shutdown ran", "[Cleanup] Renderer destroyed",
          "[Cleanup] Registry cleared"}},
        {false,
         {"", "[Cleanup] Starting shutdown sequence...", "[Cleanup] GPU idle confirmed", "[Cleanup] Game grid cleaned",
          "[Cleanup] Destroying renderer...", "[Cleanup] Renderer destroyed", "[Cleanup] Registry cleared"}},
    };
    for (const Case& c : cases) {
        entt::registry registry;
        registry.on_destroy<DRAW::VulkanRenderer>().connect<&CountRendererDestruction>();
        const entt::entity application = registry.create();
        registry.emplace<APP::Window>(application);
        if (c.withRenderer) registry.emplace<DRAW::VulkanRenderer>(application);

        testing::internal::CaptureStdout();
        ShutDown(registry);
        EXPECT_EQ(Lines(testing::internal::GetCapturedStdout()), c.expected);
        // The shutdown destroys the application entity and leaves no window components behind.
        EXPECT_FALSE(registry.valid(application));
        EXPECT_TRUE(registry.storage<APP::Window>().empty());
    }
}

TEST(Shutdown, ConfigurationIsSavedWhenTheRegistryGoes) {
    testsupport::TempFolder folder;
    // The working folder is the "bin" subfolder, so the configuration's "../saved.ini" lands in
    // the temporary folder, next to defaults.ini.
    testsupport::WorkingFolderScope inBin(folder.path() / "bin");
    testsupport::WriteFile(folder.path() / "defaults.ini", "[Grid]\nrows = 16\n");
    const std::filesystem::path saved = folder.path() / "saved.ini";
    {
        entt::registry registry;
        registry.ctx().emplace<UTIL::Config>(UTIL::Config{std::make_shared<GameConfig>()});
        // The config and the UI manager share one GameConfig, so it is saved only when the
        // registry, the last holder, is destroyed.
        registry.ctx().emplace<UI::UIManager>().config = registry.ctx().get<UTIL::Config>().gameConfig;
        testing::internal::CaptureStdout();
        ShutDown(registry);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(std::filesystem::exists(saved)) << "not before the registry itself is destroyed";
    }
    // After the registry's scope ends, the saved file holds the defaults rewritten as "key=value"
    // with no spaces.
    EXPECT_EQ(testsupport::ReadFile(saved), "[Grid]\nrows=16\n");
}

TEST(ApplicationSetup, BoardCameraLooksStraightDown) {
    const std::array<float, 16> expected{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 32, 0, 1};
    EXPECT_EQ(MakeBoardCameraWorldMatrix(), expected);
}

// The window layer takes sides of 1 to 16384 pixels; the message names the setting that
// broke that and quotes it as written. Refused before any display is opened.
TEST(ApplicationSetup, AWindowThatCannotOpenStopsTheSetUp) {
    struct Case {
        const char* size;
        const char* error;
    };
    // A hexadecimal width is refused and quoted as written. When both sides are 0, width is
    // reported because it is checked first.
    const Case cases[] = {
        {"width=0\nheight=720", "[Window] width = \"0\": must be between 1 and 16384"},
        {"width=-5\nheight=720", "[Window] width = \"-5\": must be between 1 and 16384"},
        {"width=100000\nheight=720", "[Window] width = \"100000\": must be between 1 and 16384"},
        {"width=0x4001\nheight=720", "[Window] width = \"0x4001\": must be between 1 and 16384"},
        {"width=1280\nheight=100000", "[Window] height = \"100000\": must be between 1 and 16384"},
        {"width=0\nheight=0", "[Window] width = \"0\": must be between 1 and 16384"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        entt::registry registry;
        ConnectWindowSystems(registry);
        // Every other required key is present, so only the window size can stop the set-up.
        registry.ctx().emplace<UTIL::Config>(UTIL::Config{
            GameConfig::FromText(std::string("[Level1]\nlevelFile=none.json\nmodelPath=.\n[Window]\n") + c.size +
                                 "\nxstart=0\nystart=0\n[Shaders]\nvertex=v.hlsl\npixel=p.hlsl\n")});
        registry.ctx().emplace<UI::UIManager>();
        testing::internal::CaptureStdout();
        try {
            SetUpApplication(registry);
            ADD_FAILURE() << "the set-up went on";
        } catch (const WindowCreationError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("the game window could not be created: ") + c.error);
        }
        // The window layer's failure message is printed exactly once, and no renderer is created
        // after it.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to create window\n");
        EXPECT_EQ(registry.view<DRAW::VulkanRenderer>().size(), 0u) << "nothing after the window is built";
    }
}

TEST(ApplicationSetup, AMissingOrMalformedKeyStopsTheSetUp) {
    // The first text lacks modelPath and the whole [Window] section; the second has a width that
    // is not a number. Any exception type is accepted.
    const char* configs[] = {
        "[Level1]\nlevelFile=a\n",
        "[Level1]\nlevelFile=a\nmodelPath=b\n[Window]\nwidth=wide\nheight=1\nxstart=0\nystart=0\n",
    };
    for (const char* text : configs) {
        entt::registry registry;
        registry.ctx().emplace<UTIL::Config>(UTIL::Config{GameConfig::FromText(text)});
        registry.ctx().emplace<UI::UIManager>();
        EXPECT_ANY_THROW(SetUpApplication(registry)) << text;
    }
}
