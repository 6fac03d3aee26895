// The renderer on a real window (Xvfb + lavapipe): frames show the meshes over the clear
// colour, the draw order and instance records, buffer growth, resize and shutdown.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <stb/stb_image.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <imgui.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <sstream>

#include "components/APP.h"
#include "components/UI.h"
#include "render/VulkanBuffers.h"
#include "render/renderer_systems.h"
#include "components/DRAW.h"
#include "support/damaged_fonts.h"
#include "support/grey_png.h"
#include "support/private_display.h"
#include "support/render_harness.h"
#include "support/text_search.h"
#include "support/temp_folder.h"
#include "temporary_work_dir.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<int, 3> At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

// The next frame as the swap chain holds it (a screenshot of the display would show whatever
// window of a test running alongside lies on top).
Picture CaptureFrame(RenderHarness& harness) {
    Picture picture;
    auto& surface = harness.Registry().get<DRAW::VulkanRenderer>(harness.Application()).surface;
    surface.RequestCapture();
    harness.Pass();
    std::vector<uint8_t> bgra;
    VkExtent2D extent{};
    if (!surface.TakeCapture(bgra, extent)) return picture;
    picture.width = static_cast<int>(extent.width);
    picture.height = static_cast<int>(extent.height);
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (size_t i = 0, n = static_cast<size_t>(picture.width) * picture.height; i < n; ++i) {
        picture.rgb[i * 3 + 0] = bgra[i * 4 + 2];
        picture.rgb[i * 3 + 1] = bgra[i * 4 + 1];
        picture.rgb[i * 3 + 2] = bgra[i * 4 + 0];
    }
    return picture;
}

void SavePicture(const Picture& picture, const char* path) {
    if (path && picture.width > 0)
        stbi_write_png(path, picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3);
}

bool Near(const std::array<int, 3>& got, const std::array<int, 3>& want, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    return true;
}

// What the output says about the background image, line by line.
std::vector<std::string> BackgroundImageLines(const std::string& output) {
    std::istringstream stream(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[VulkanRenderer] Background image", 0) == 0) lines.push_back(line);
    return lines;
}

std::string NotLoadedLine(const std::string& path, const std::string& reason) {
    return "[VulkanRenderer] Background image \"" + path + "\" could not be loaded: " + reason +
           "; drawing without a background instead";
}

class RendererWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
        workDir.emplace();  // the level loader writes its log here
    }
    RenderHarnessOptions Options() const {
        RenderHarnessOptions options;
        options.gameDir = VEXBANE_GAME_DIR;
        return options;
    }
    std::optional<TemporaryWorkDir> workDir;
};

// The clear colour (0.1, 0.1, 0.15) on a B8G8R8A8_UNORM swap chain, in 8-bit RGB.
const std::array<int, 3> kClearColour = {26, 26, 38};

TEST_F(RendererWindowTest, FrameShowsTheMeshesOverTheClearColour) {
    RenderHarness harness(Options());
    harness.BuildCubeScene(16);
    for (int i = 0; i < 4; ++i) harness.Pass();
    const Picture picture = CaptureFrame(harness);
    ASSERT_EQ(picture.width, 1280) << "no frame captured";
    ASSERT_EQ(picture.height, 720);
    SavePicture(picture, std::getenv("VEXBANE_KEEP_SCREENSHOT"));

    // Far from every cube: the clear colour.
    EXPECT_TRUE(Near(picture.At(1270, 710), kClearColour, 3));
    EXPECT_TRUE(Near(picture.At(10, 10), kClearColour, 3));
    // Each cube's top face shows its own colour: the dominant channel of its diffuse colour.
    for (int cube = 0; cube < 16; ++cube) {
        const auto pixel = harness.CubeCentrePixel(cube);
        const auto got = picture.At(pixel[0], pixel[1]);
        const auto want = RenderHarness::CubeColour(cube);
        SCOPED_TRACE("cube " + std::to_string(cube) + " at " + std::to_string(pixel[0]) + "," +
                     std::to_string(pixel[1]) + ": " + std::to_string(got[0]) + " " + std::to_string(got[1]) + " " +
                     std::to_string(got[2]));
        EXPECT_FALSE(Near(got, kClearColour, 10));
        for (int c = 0; c < 3; ++c) {
            if (want[c] > 0.5f) { EXPECT_GT(got[c], 110); }
            if (want[c] < 0.3f) { EXPECT_LT(got[c], 90); }
        }
    }
}

// Reads the instance records the GPU holds for the image drawn last.
std::vector<DRAW::GPUInstance> UploadedRecords(entt::registry& registry, entt::entity app, size_t count) {
    auto& renderer = registry.get<DRAW::VulkanRenderer>(app);
    auto& instances = registry.get<DRAW::VulkanGPUInstanceBuffer>(app);
    unsigned int image = 0;
    renderer.surface.QueryCurrentImage(image);
    std::vector<DRAW::GPUInstance> records(count);
    void* mapped = nullptr;
    vkDeviceWaitIdle(renderer.device);
    if (vkMapMemory(renderer.device, instances.memories.at(image), 0, count * sizeof(DRAW::GPUInstance), 0, &mapped) ==
        VK_SUCCESS) {
        std::memcpy(records.data(), mapped, count * sizeof(DRAW::GPUInstance));
        vkUnmapMemory(renderer.device, instances.memories.at(image));
    }
    return records;
}

TEST_F(RendererWindowTest, VisibleMeshesAreDrawnInFirstIndexOrderWithTheirRecords) {
    RenderHarness harness(Options());
    harness.BuildCubeScene(10);
    entt::registry& registry = harness.Registry();
    std::vector<entt::entity> meshes;
    for (entt::entity e : registry.view<DRAW::GeometryData>()) meshes.push_back(e);
    std::sort(meshes.begin(), meshes.end(), [&](entt::entity a, entt::entity b) {
        return registry.get<DRAW::GeometryData>(a).indexStart < registry.get<DRAW::GeometryData>(b).indexStart;
    });
    for (entt::entity e : meshes) registry.emplace<DRAW::DoNotRender>(e);
    // Shown out of order: the cubes with first indices 288, 0 and 144.
    for (int cube : {8, 0, 4}) registry.remove<DRAW::DoNotRender>(meshes[cube]);
    harness.Pass();

    auto group = registry.group<DRAW::GeometryData, DRAW::GPUInstance>(entt::get<>, entt::exclude<DRAW::DoNotRender>);
    std::vector<uint32_t> order;
    for (entt::entity e : group) order.push_back(group.get<DRAW::GeometryData>(e).indexStart);
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 144, 288}));
    const auto records = UploadedRecords(registry, harness.Application(), 3);
    int position = 0;
    for (int cube : {0, 4, 8}) {
        const auto& want = registry.get<DRAW::GPUInstance>(meshes[cube]);
        EXPECT_EQ(std::memcmp(&records[position], &want, sizeof(want)), 0) << "record " << position;
        ++position;
    }
    EXPECT_FALSE(registry.all_of<std::vector<DRAW::GPUInstance>>(harness.Application()));

    // Hiding one again drops it from the next frame's records; the others move up.
    registry.emplace<DRAW::DoNotRender>(meshes[0]);
    harness.Pass();
    const auto fewer = UploadedRecords(registry, harness.Application(), 2);
    EXPECT_EQ(std::memcmp(&fewer[0], &registry.get<DRAW::GPUInstance>(meshes[4]), sizeof(DRAW::GPUInstance)), 0);
    EXPECT_EQ(std::memcmp(&fewer[1], &registry.get<DRAW::GPUInstance>(meshes[8]), sizeof(DRAW::GPUInstance)), 0);
}

TEST_F(RendererWindowTest, InstanceBuffersGrowToTheVisibleMeshCount) {
    RenderHarness harness(Options());
    entt::registry& registry = harness.Registry();
    const entt::entity app = harness.Application();
    // Before any mesh exists: frames still clear and present.
    harness.Pass();
    EXPECT_EQ(registry.get<DRAW::VulkanGPUInstanceBuffer>(app).capacity, 16u);

    harness.BuildCubeScene(17);
    const auto before = registry.get<DRAW::VulkanGPUInstanceBuffer>(app).buffers;
    harness.Pass();
    const auto& grown = registry.get<DRAW::VulkanGPUInstanceBuffer>(app);
    EXPECT_EQ(grown.capacity, 32u);
    ASSERT_EQ(grown.buffers.size(), before.size());
    for (VkBuffer buffer : grown.buffers) EXPECT_NE(buffer, VK_NULL_HANDLE);
    VkMemoryRequirements needs{};
    vkGetBufferMemoryRequirements(registry.get<DRAW::VulkanRenderer>(app).device, grown.buffers[0], &needs);
    EXPECT_GE(needs.size, 32u * 144u);
    const auto records = UploadedRecords(registry, app, 17);
    // The last record is the cube with the largest first index: column 0 of row 2.
    EXPECT_EQ(records[16].transform[12], -7.0f);
    EXPECT_EQ(records[16].transform[14], -11.0f);

    harness.BuildCubeScene(100);  // 117 visible meshes
    harness.Pass();
    EXPECT_EQ(registry.get<DRAW::VulkanGPUInstanceBuffer>(app).capacity, 128u);
    harness.Pass();
}

TEST_F(RendererWindowTest, AResizedWindowRebuildsTheSwapChainWithTheSameImageCount) {
    RenderHarness harness(Options());
    harness.BuildCubeScene(8);
    entt::registry& registry = harness.Registry();
    const entt::entity app = harness.Application();
    harness.Pass();
    auto& renderer = registry.get<DRAW::VulkanRenderer>(app);
    unsigned int imagesBefore = 0;
    renderer.surface.QueryImageCount(imagesBefore);
    const auto projectionBefore = renderer.projection;

    SDL_SetWindowSize(registry.get<GW::SYSTEM::GWindow>(app).GetSDLWindow(), 1920, 1080);
    for (int i = 0; i < 4; ++i) harness.Pass();
    VkExtent2D extent{};
    unsigned int imagesAfter = 0;
    registry.get<DRAW::VulkanRenderer>(app).surface.QuerySwapchainExtent(extent);
    registry.get<DRAW::VulkanRenderer>(app).surface.QueryImageCount(imagesAfter);
    EXPECT_EQ(extent.width, 1920u);
    EXPECT_EQ(extent.height, 1080u);
    EXPECT_EQ(imagesAfter, imagesBefore);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1920.0f);
    EXPECT_EQ(ImGui::GetIO().DisplaySize.y, 1080.0f);
    // The projection is computed once, at the start-up.
    EXPECT_EQ(registry.get<DRAW::VulkanRenderer>(app).projection, projectionBefore);
}

// Unmapped from outside, as a window manager's minimise does, the window has no frame to
// start: each pass says so once, and the passes wait for the window's events at the frame rate
// instead of spinning. Mapped again, the very next pass draws.
TEST_F(RendererWindowTest, AnUnmappedWindowSkipsFramesAtTheFrameRateAndDrawsAgainOnceMapped) {
    RenderHarness harness(Options());
    harness.BuildCubeScene(8);
    SDL_Window* window = harness.Registry().get<GW::SYSTEM::GWindow>(harness.Application()).GetSDLWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    const std::string id = std::to_string(info.info.x11.window);
    testsupport::WindowDriver driver;
    harness.Pass();

    driver.Unmap(id);
    testing::internal::CaptureStdout();
    // The pass that reads the unmap may still draw.
    harness.Pass();
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    int passes = 0;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(1)) {
        harness.Pass();
        ++passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string output = testing::internal::GetCapturedStdout();
    const std::size_t skipped = testsupport::Occurrences(output, "Failed to start frame!\n");
    EXPECT_EQ(skipped, static_cast<std::size_t>(passes)) << "one line for each pass, and no frame drawn";
    EXPECT_LE(passes, 60.0 * seconds + 5) << "passes in " << seconds << " s";

    driver.Map(id);
    testing::internal::CaptureStdout();
    const Picture picture = CaptureFrame(harness);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(picture.width, 1280) << "the first pass after the map drew no frame";
    EXPECT_TRUE(Near(picture.At(10, 10), kClearColour, 3));
}

TEST_F(RendererWindowTest, ClosingTheWindowShutsTheRendererDownInsideThePump) {
    RenderHarness harness(Options());
    harness.BuildCubeScene(8);
    entt::registry& registry = harness.Registry();
    const entt::entity app = harness.Application();
    harness.Pass();

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(registry.get<GW::SYSTEM::GWindow>(app).GetSDLWindow());
    SDL_PushEvent(&close);
    testing::internal::CaptureStdout();
    harness.Pass();
    const std::string output = testing::internal::GetCapturedStdout();

    const char* lines[] = {"[VulkanRenderer] Starting cleanup...",
                           "[VulkanRenderer] Removing texture from ImGui...",
                           "[VulkanRenderer] Shutting down ImGui...",
                           "[VulkanRenderer] Cleaning up texture resources...",
                           "[VulkanRenderer] Destroying ImGui descriptor pool...",
                           "[VulkanRenderer] Destroying command pool...",
                           "[VulkanRenderer] Removing buffer components...",
                           "[VulkanRenderer] Destroying descriptor resources...",
                           "[VulkanRenderer] Destroying shaders and pipeline...",
                           "[VulkanRenderer] Cleanup complete"};
    std::istringstream stream(output);
    std::vector<std::string> got;
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[VulkanRenderer]", 0) == 0) got.push_back(line);
    EXPECT_EQ(got, std::vector<std::string>(std::begin(lines), std::end(lines))) << output;

    EXPECT_FALSE(registry.all_of<DRAW::VulkanRenderer>(app));
    for (bool present :
         {registry.all_of<DRAW::VulkanVertexBuffer>(app), registry.all_of<DRAW::VulkanIndexBuffer>(app),
          registry.all_of<DRAW::VulkanGPUInstanceBuffer>(app), registry.all_of<DRAW::VulkanUniformBuffer>(app)})
        EXPECT_FALSE(present);
    EXPECT_TRUE(registry.all_of<DRAW::TextureData>(app));
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    // The next pump reports the window gone; nothing is drawn any more.
    harness.Pass();
    EXPECT_TRUE(registry.all_of<APP::WindowClosed>(app));
}

// A folder or a named pipe of the image's name cannot be read either; the pipe once held the
// start-up until something wrote to it. Each used to be dropped without a word; now the start-up
// says so once, naming the file and why, as it does for the menu font.
TEST_F(RendererWindowTest, AMissingOrUnreadableBackgroundImageLeavesAnEmptyTexture) {
    std::filesystem::create_directory(workDir->path() / "folder.png");
    ASSERT_EQ(::mkfifo((workDir->path() / "pipe.png").c_str(), 0600), 0);
    const std::string staged = testsupport::ReadFile(std::string(VEXBANE_GAME_DIR) + "/Images/Background.png");
    ASSERT_GT(staged.size(), 300u);
    testsupport::WriteFile(workDir->path() / "cut.png", staged.substr(0, 300));
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"no-such-image.png", "No such file or directory"},
        {"folder.png", "Is a directory"},
        {"pipe.png", "Not a regular file"},
        {"cut.png", "cannot be decoded (outofdata)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderHarnessOptions options = Options();
        options.backgroundImage = (workDir->path() / c.name).string();
        testing::internal::CaptureStdout();
        RenderHarness harness(options);
        harness.Pass();
        EXPECT_EQ(BackgroundImageLines(testing::internal::GetCapturedStdout()),
                  std::vector<std::string>{NotLoadedLine(options.backgroundImage, c.reason)});
        const auto& texture = harness.Registry().get<DRAW::TextureData>(harness.Application());
        EXPECT_EQ(texture.textureId, VK_NULL_HANDLE);
        EXPECT_EQ(texture.channels, 4);
        EXPECT_EQ(texture.image, VK_NULL_HANDLE);
        EXPECT_FALSE(harness.Registry().all_of<DRAW::VulkanRendererInitialization>(harness.Application()));
    }
}

// Damaged copies of the menu font through the real renderer's start-up and a frame drawn
// with them. The old font reader followed a table far outside the file and crashed; FreeType
// ignores that character map and maps the letters by the glyphs' names, so the font is used.
// Under the wrong glyph location format its letters cannot be drawn and it counts as missing.
TEST_F(RendererWindowTest, DamagedFontsStartTheRendererWithTheirOwnLettersOrTheBuiltInFont) {
    const std::string text = testsupport::ReadFile(std::string(VEXBANE_GAME_DIR) + "/Fonts/DejaVuSans.ttf");
    const testsupport::FontBytes font(text.begin(), text.end());
    // The cmap table's record (tag, checksum, offset, length) with its offset moved near the
    // end of the address range.
    testsupport::FontBytes farCmap = font;
    const std::size_t record = text.find("cmap");
    ASSERT_LT(record, 12u + 16u * 64u);
    testsupport::WriteFontField(farCmap, record + 8, 0x7FFFFF00, 4);
    const struct {
        const char* name;
        testsupport::FontBytes bytes;
        bool used;
    } cases[] = {
        {"far-cmap.ttf", farCmap, true},
        {"short-locations.ttf", testsupport::WithShortGlyphLocations(font).bytes, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (workDir->path() / c.name).string();
        testsupport::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end()));
        RenderHarnessOptions options = Options();
        options.font = path;
        RenderHarness harness(options);
        const auto& ui = harness.Registry().ctx().get<UI::UIManager>();
        EXPECT_EQ(ui.titleFont != nullptr, c.used);
        EXPECT_EQ(ui.bodyFont != nullptr, c.used);
        EXPECT_NE(ui.defaultFont, nullptr);
        harness.Pass();
    }
    // The intact font loads at both sizes.
    RenderHarness intact(Options());
    const auto& ui = intact.Registry().ctx().get<UI::UIManager>();
    EXPECT_NE(ui.titleFont, nullptr);
    EXPECT_NE(ui.bodyFont, nullptr);
    intact.Pass();
}

TEST_F(RendererWindowTest, AnImageWiderThanTheDeviceHoldsCountsAsUndecodable) {
    VkPhysicalDeviceProperties device{};
    {
        RenderHarness probe(Options());
        vkGetPhysicalDeviceProperties(probe.Registry().get<DRAW::VulkanRenderer>(probe.Application()).physicalDevice,
                                      &device);
    }
    const int width = static_cast<int>(device.limits.maxImageDimension2D) + 1;
    std::vector<unsigned char> row(static_cast<size_t>(width), 200);
    const std::string path = (workDir->path() / "wide.png").string();
    ASSERT_TRUE(stbi_write_png(path.c_str(), width, 1, 1, row.data(), width));
    RenderHarnessOptions options = Options();
    options.backgroundImage = path;
    testing::internal::CaptureStdout();
    RenderHarness harness(options);
    harness.Pass();
    EXPECT_EQ(BackgroundImageLines(testing::internal::GetCapturedStdout()),
              std::vector<std::string>{NotLoadedLine(path, "larger than the device can hold")});
    const auto& texture = harness.Registry().get<DRAW::TextureData>(harness.Application());
    EXPECT_EQ(texture.textureId, VK_NULL_HANDLE);
    EXPECT_EQ(texture.image, VK_NULL_HANDLE);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(texture.height, 0);
    EXPECT_EQ(texture.channels, 4);
}

// The largest resident size this process has had so far, in kilobytes.
long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Small files that would decode to far more than they hold: one pixel whose compressed stream
// goes on for 256 MB more (which the decoder once inflated whole, to load the pixel), and a
// header that claims 20000 by 20000 (1.6 GB decoded, refused only after that). Each is
// refused now before it costs the game time or memory. The smaller goes first: a peak only
// rises, and the larger one's would hide it.
TEST_F(RendererWindowTest, AnImageThatWouldDecodeToFarMoreThanItsFileIsRefusedWithoutDecodingIt) {
    RenderHarness harness(Options());
    const struct {
        const char* name;
        std::string png;
        const char* reason;
    } cases[] = {
        {"inflates-past-its-pixel.png", testsupport::BlackGreyPng(1, 1, false, 256u << 20),
         "cannot be decoded (outofmem)"},
        {"claims-20000-square.png", testsupport::BlackGreyPng(20000, 20000), "larger than the device can hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.png.size(), 500u * 1024);
        const std::string path = (workDir->path() / c.name).string();
        testsupport::WriteFile(path, c.png);
        const long peakBefore = PeakResidentKilobytes();
        const double cpuBefore = ThreadCpuSeconds();
        DRAW::TextureData texture{};
        testing::internal::CaptureStdout();
        entt::entity app = harness.Application();
        EXPECT_FALSE(LoadImageTexture(harness.Registry(), &app, path.c_str(), &texture));
        EXPECT_EQ(BackgroundImageLines(testing::internal::GetCapturedStdout()),
                  std::vector<std::string>{NotLoadedLine(path, c.reason)});
        EXPECT_LT(ThreadCpuSeconds() - cpuBefore, 0.5);
        EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
        EXPECT_EQ(texture.image, VK_NULL_HANDLE);
        EXPECT_EQ(texture.textureId, VK_NULL_HANDLE);
        EXPECT_EQ(texture.width, 0);
        EXPECT_EQ(texture.height, 0);
    }
    harness.Pass();
}

// Also interlaced: such an image inflates to more than its rows would take uninterlaced, so the
// decoder grows its buffer for it, and the bound on that growth must leave room for it.
TEST_F(RendererWindowTest, AGreyscaleImageIsUploadedWithFourChannels) {
    std::vector<unsigned char> grey(256 * 128, 128);
    const std::string plain = (workDir->path() / "grey.png").string();
    ASSERT_TRUE(stbi_write_png(plain.c_str(), 256, 128, 1, grey.data(), 256));
    const std::string interlaced = (workDir->path() / "interlaced.png").string();
    testsupport::WriteFile(interlaced, testsupport::BlackGreyPng(1000, 700, true));
    const struct {
        std::string path;
        int width, height;
    } cases[] = {{plain, 256, 128}, {interlaced, 1000, 700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RenderHarnessOptions options = Options();
        options.backgroundImage = c.path;
        testing::internal::CaptureStdout();
        RenderHarness harness(options);
        EXPECT_EQ(BackgroundImageLines(testing::internal::GetCapturedStdout()), std::vector<std::string>{});
        const auto& texture = harness.Registry().get<DRAW::TextureData>(harness.Application());
        EXPECT_NE(texture.textureId, VK_NULL_HANDLE);
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.height);
        EXPECT_EQ(texture.channels, 4);
        VkMemoryRequirements needs{};
        vkGetBufferMemoryRequirements(harness.Registry().get<DRAW::VulkanRenderer>(harness.Application()).device,
                                      texture.stagingBuffer, &needs);
        EXPECT_GE(needs.size, 4u * c.width * c.height);
        harness.Pass();
    }
}

TEST_F(RendererWindowTest, ABufferNoMemoryTypeFitsIsNeverAllocated) {
    RenderHarness harness(Options());
    const auto& renderer = harness.Registry().get<DRAW::VulkanRenderer>(harness.Application());
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // No memory type of a software device is protected and lazily allocated at once.
    testing::internal::CaptureStdout();
    CreateGpuBuffer(renderer.physicalDevice, renderer.device, 256, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
                    VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT, &buffer, &memory);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[VulkanBuffers] No memory type fits a buffer of 256 bytes\n");
    EXPECT_EQ(buffer, VK_NULL_HANDLE);
    EXPECT_EQ(memory, VK_NULL_HANDLE);
    // A zero-size request (an empty level) creates nothing either.
    CreateGpuBuffer(renderer.physicalDevice, renderer.device, 0, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, &buffer, &memory);
    EXPECT_EQ(buffer, VK_NULL_HANDLE);
    EXPECT_EQ(memory, VK_NULL_HANDLE);
}

TEST_F(RendererWindowTest, ACopyOfTheRendererDoesNotKeepTheSurfaceAlive) {
    RenderHarness harness(Options());
    entt::registry& registry = harness.Registry();
    const DRAW::VulkanRenderer copy = registry.get<DRAW::VulkanRenderer>(harness.Application());
    EXPECT_TRUE(copy.surface.IsAlive());
    EXPECT_EQ(copy.device, registry.get<DRAW::VulkanRenderer>(harness.Application()).device);
    testing::internal::CaptureStdout();
    registry.clear<DRAW::VulkanRenderer>();
    testing::internal::GetCapturedStdout();
    // The registry's record held the only strong reference: the surface is gone with it.
    EXPECT_FALSE(copy.surface.IsAlive());
    harness.Pass();  // the window lives on without a renderer
}

TEST(RendererConnector, RunningItTwiceLeavesOneHandlerPerSignal) {
    entt::registry registry;
    const entt::entity e = registry.create();
    registry.emplace<DRAW::VulkanRenderer>(e);  // no surface: every frame fails to start
    ConnectRendererSystems(registry);
    ConnectRendererSystems(registry);
    testing::internal::CaptureStdout();
    registry.patch<DRAW::VulkanRenderer>(e);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to start frame!\n");
    registry.on_destroy<DRAW::VulkanRenderer>().disconnect<&ShutdownVulkanRenderer>();
}

}  // namespace
