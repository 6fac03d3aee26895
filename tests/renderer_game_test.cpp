// The renderer inside the whole game: the real binary under the validation layer closed by a
// window-manager close request, a fatal empty shader seen in its redirected output, and a frame of the
// real level once a game has started.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb/stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "render/shader_sources.h"
#include "support/game_process.h"
#include "support/runaway_shaders.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A game folder of the test's own (the game writes saved.ini and its logs there).
class GameFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }

    void ReplaceSetting(const std::string& key, const std::string& value) {
        const fs::path defaults = game.root() / "defaults.ini";
        std::istringstream lines(testsupport::ReadFile(defaults));
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(key + " ", 0) == 0 || line.rfind(key + "=", 0) == 0) line = key + " = " + value;
            out += line + "\n";
        }
        testsupport::WriteFile(defaults, out);
    }

    testsupport::GameFolderCopy game;
};

// Sets an environment variable for the length of a scope; the game processes inherit it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* previous = std::getenv(name)) {
            previous_ = previous;
            hadValue_ = true;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (hadValue_)
            ::setenv(name_, previous_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string previous_;
    bool hadValue_ = false;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST_F(GameFolderTest, TheGameDrawsAndShutsDownOnACloseRequestWithoutValidationMessages) {
    const ScopedEnvironment validation("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation");
    // Four seconds of frames before the close request.
    const testsupport::GameRun run =
        testsupport::RunGame(game, /*closeWindow=*/true, /*withDisplay=*/true, std::chrono::seconds(120),
                             /*closeAfter=*/std::chrono::seconds(4));
    const std::string output = run.standardOutput + run.standardError;
    EXPECT_EQ(run.exitStatus, 0) << output;
    EXPECT_EQ(output.find("Validation"), std::string::npos) << output;
    EXPECT_EQ(output.find("VUID"), std::string::npos) << output;
    EXPECT_EQ(output.find("[vulkan] Error"), std::string::npos) << output;
    EXPECT_EQ(output.find("Failed to start frame!"), std::string::npos) << output;

    const auto lines = Lines(run.standardOutput);
    std::vector<std::string> renderer;
    size_t lastRendererLine = 0, firstCleanupLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("[VulkanRenderer]", 0) == 0) {
            renderer.push_back(lines[i]);
            lastRendererLine = i;
        }
        if (lines[i].rfind("[Cleanup]", 0) == 0 && firstCleanupLine == lines.size()) firstCleanupLine = i;
    }
    ASSERT_EQ(renderer.size(), 10u) << output;
    EXPECT_EQ(renderer.front(), "[VulkanRenderer] Starting cleanup...");
    EXPECT_EQ(renderer.back(), "[VulkanRenderer] Cleanup complete");
    EXPECT_LT(lastRendererLine, firstCleanupLine) << output;
    EXPECT_NE(output.find("[Cleanup] Registry cleared"), std::string::npos);
}

// A shader that cannot be had leaves nothing to run: the game stops with status 1 (not a
// signal) and a line on standard error naming the file. Redirected, standard output is
// block-buffered (a file like a pipe): the console lines must be flushed before the stop. So
// does one that compiles but does not fit the pipeline, where the driver would crash (a set or
// a descriptor type the layout does not have), build for minutes (a large module or local
// array) or draw nothing (a blank file), and one the compiler itself crashes on (an entry
// point's parameter without a name). Only a file that is not there is "Not Found!", and
// nothing a shader holds reaches the terminal raw.
TEST_F(GameFolderTest, AMissingEmptyBrokenOrMisfitShaderStopsTheGameWithStatusOneAndALineNamingIt) {
    std::ofstream(game.root() / "empty.hlsl");
    fs::create_directory(game.root() / "folder.hlsl");
    ASSERT_EQ(::mkfifo((game.root() / "pipe.hlsl").c_str(), 0600), 0);
    fs::create_symlink("loop.hlsl", game.root() / "loop.hlsl");
    { std::ofstream(game.root() / "huge.hlsl"); }
    fs::resize_file(game.root() / "huge.hlsl", kLargestShaderSource + 1);
    // The compiler repeats a file name set by #line in every message: this one would set the
    // terminal's title and clear its screen.
    std::ofstream(game.root() / "escapes.hlsl") << "#line 1 \"\x1b]0;owned\x07\x1b[2J\"\n"
                                                   "float4 main() : SV_TARGET { return missing; }\n";
    std::ofstream(game.root() / "broken.hlsl") << "float4 main( : SV_TARGET { return 1; }\n";
    std::ofstream(game.root() / "blank.hlsl") << "  \n\n    \n";
    std::ofstream(game.root() / "crashing.hlsl") << "float4 main(float3) : SV_TARGET { return 1; }\n";
    std::ofstream(game.root() / "texture.hlsl")
        << "[[vk::binding(0, 3)]] Texture2D picture;\n[[vk::binding(1, 3)]] SamplerState smooth;\n"
           "float4 main(float4 at : SV_POSITION) : SV_TARGET { return picture.Sample(smooth, at.xy); }\n";
    std::ofstream(game.root() / "writable.hlsl") << "[[vk::binding(0, 0)]] RWStructuredBuffer<float4> colours;\n"
                                                    "float4 main() : SV_TARGET { return colours[0]; }\n";
    std::ofstream(game.root() / "unrolled.hlsl") << testsupport::kUnrolledPixelShader;
    std::ofstream(game.root() / "local-array.hlsl") << testsupport::kLocalArrayPixelShader;
    std::ofstream(game.root() / "palette.hlsl") << testsupport::PalettePixelShader();
    struct Case {
        const char* key;
        const char* file;
        const char* consoleLines;  // none: no compiler header at all
        const char* consoleEnd;  // how standard output ends
        const char* reason;
    };
    const Case cases[] = {
        {"vertex", "../missing.hlsl", "ERROR: File \"../missing.hlsl\" Not Found!\nVertex Shader Errors : \n",
         "Vertex Shader Errors : \nthe shader source is empty\n",
         "Fatal error: vertex shader \"../missing.hlsl\" is missing or empty\n"},
        // A file that is there is never "Not Found!": it is empty, or it cannot be read, for
        // the reader's reason.
        {"vertex", "../empty.hlsl", "Vertex Shader Errors : \n",
         "Vertex Shader Errors : \nthe shader source is empty\n",
         "Fatal error: vertex shader \"../empty.hlsl\" is missing or empty\n"},
        {"vertex", "../folder.hlsl", "Vertex Shader Errors : \n",
         "Vertex Shader Errors : \nthe shader source cannot be read: Is a directory\n",
         "Fatal error: vertex shader \"../folder.hlsl\" cannot be read: Is a directory\n"},
        {"pixel", "../pipe.hlsl", "Fragment Shader Errors : \n",
         "Fragment Shader Errors : \nthe shader source cannot be read: Not a regular file\n",
         "Fatal error: pixel shader \"../pipe.hlsl\" cannot be read: Not a regular file\n"},
        {"pixel", "../loop.hlsl", "Fragment Shader Errors : \n",
         "Fragment Shader Errors : \nthe shader source cannot be read: Too many levels of symbolic links\n",
         "Fatal error: pixel shader \"../loop.hlsl\" cannot be read: Too many levels of symbolic links\n"},
        {"pixel", "../huge.hlsl", "Fragment Shader Errors : \n",
         "Fragment Shader Errors : \nthe shader source cannot be read: File too large\n",
         "Fatal error: pixel shader \"../huge.hlsl\" cannot be read: File too large\n"},
        // Escaped where the compiler repeats them, on the console and in the reason.
        {"pixel", "../escapes.hlsl", "Fragment Shader Errors : \n\\x1b]0;owned\\x07\\x1b[2J:1: error: 'missing'",
         "\n\n",
         "Fatal error: pixel shader \"../escapes.hlsl\" does not compile: \\x1b]0;owned\\x07\\x1b[2J:1: error: "
         "'missing'"},
        // The compiler's message keeps its own line end, and the console adds one: a blank line.
        // The reason on standard error is one line without it.
        {"pixel", "../broken.hlsl", "Fragment Shader Errors : \nmain.frag:1: error", "\n\n",
         "Fatal error: pixel shader \"../broken.hlsl\" does not compile: main.frag:1: error"},
        {"pixel", "../crashing.hlsl", "Fragment Shader Errors : \nthe shader compiler crashed on this source", "\n\n",
         "Fatal error: pixel shader \"../crashing.hlsl\" does not compile: the shader compiler crashed on this source"},
        {"pixel", "../texture.hlsl", nullptr, "",
         "Fatal error: pixel shader \"../texture.hlsl\" declares a sampled image at set 3, binding 0, which the "
         "pipeline does not have\n"},
        {"pixel", "../writable.hlsl", nullptr, "",
         "Fatal error: pixel shader \"../writable.hlsl\" declares a storage buffer at set 0, binding 0, where the "
         "pipeline has a uniform buffer\n"},
        // What the driver would build for minutes, growing by gigabytes, before the menu.
        {"pixel", "../unrolled.hlsl", nullptr, "",
         "Fatal error: pixel shader \"../unrolled.hlsl\" compiles to 836332 bytes of SPIR-V, more than the 49152 the "
         "driver can build in bounded time\n"},
        {"pixel", "../local-array.hlsl", nullptr, "",
         "Fatal error: pixel shader \"../local-array.hlsl\" declares 1048592 bytes of local and private variables, "
         "more than the 2048 the driver can build in bounded time\n"},
        {"pixel", "../palette.hlsl", nullptr, "",
         "Fatal error: pixel shader \"../palette.hlsl\" copies 3072 bytes of constant tables into local variables, "
         "more than the 1024 the driver can build in bounded time\n"},
        {"vertex", "../blank.hlsl", nullptr, "", "Fatal error: vertex shader \"../blank.hlsl\" writes no position\n"},
        {"pixel", "../blank.hlsl", nullptr, "", "Fatal error: pixel shader \"../blank.hlsl\" writes no colour\n"},
    };
    const fs::path defaults = game.root() / "defaults.ini";
    const std::string shippedSettings = testsupport::ReadFile(defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::WriteFile(defaults, shippedSettings);
        ReplaceSetting(c.key, c.file);
        const testsupport::GameRun run = testsupport::RunGame(game, /*closeWindow=*/false);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
        EXPECT_EQ(run.standardOutput.find(c.consoleLines ? c.consoleLines : "Shader Errors") != std::string::npos,
                  c.consoleLines != nullptr)
            << run.standardOutput;
        const std::string end = c.consoleEnd;
        EXPECT_TRUE(run.standardOutput.size() >= end.size() &&
                    run.standardOutput.compare(run.standardOutput.size() - end.size(), end.size(), end) == 0)
            << run.standardOutput;
        EXPECT_NE(run.standardError.find(c.reason), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find("\n\n"), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardOutput.find("[Cleanup]"), std::string::npos) << run.standardOutput;
        EXPECT_EQ(run.standardOutput.find("Not Found!") != std::string::npos, std::string(c.file) == "../missing.hlsl")
            << run.standardOutput;
        const std::string everything = run.standardOutput + run.standardError;
        EXPECT_EQ(everything.find_first_of("\x1b\x07"), std::string::npos) << everything;
    }
}

// The level as the game draws it once a game is under way: set up exactly as main does, then
// the play event shows the board.
TEST_F(GameFolderTest, AFrameOfTheRunningGameShowsTheLevelOverTheClearColour) {
    const testsupport::WorkingFolderScope workingFolder(game.bin());
    entt::registry registry;
    StartUp(registry);
    registry.ctx().emplace<UTIL::DeltaTime>(
        UTIL::DeltaTime{1.0 / 60.0});  // the main loop's, which this test stands in for
    const entt::entity app = registry.view<DRAW::VulkanRenderer>().front();
    auto pass = [&] {
        for (entt::entity manager : registry.view<GAME::GameManager>()) registry.patch<GAME::GameManager>(manager);
        registry.patch<APP::Window>(app);
    };
    // Past the splash to the menus, then a game, whose board shows under the heads-up display.
    registry.ctx().emplace<UI::SplashScreenManager>().currentScreen = UI::SplashScreen::DONE;
    pass();
    registry.ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
    auto capture = [&](const char* keep) {
        auto& surface = registry.get<DRAW::VulkanRenderer>(app).surface;
        surface.RequestCapture();
        pass();
        std::vector<uint8_t> bgra;
        VkExtent2D extent{};
        EXPECT_TRUE(surface.TakeCapture(bgra, extent));
        EXPECT_EQ(extent.width, 1280u);
        EXPECT_EQ(extent.height, 720u);
        if (keep) {
            std::vector<uint8_t> rgb;
            for (size_t i = 0; i + 3 < bgra.size(); i += 4) rgb.insert(rgb.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
            stbi_write_png(keep, 1280, 720, 3, rgb.data(), 1280 * 3);
        }
        return bgra;
    };
    // Pixels of the clear colour (0.1, 0.1, 0.15 on B8G8R8A8_UNORM) and strongly coloured ones
    // (the board frame, the viruses, the packet).
    auto count = [](const std::vector<uint8_t>& bgra, size_t& clear, size_t& colourful) {
        clear = colourful = 0;
        for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
            const int b = bgra[i], g = bgra[i + 1], r = bgra[i + 2];
            if (std::abs(r - 26) <= 2 && std::abs(g - 26) <= 2 && std::abs(b - 38) <= 2) ++clear;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 120) ++colourful;
        }
    };

    for (int i = 0; i < 30; ++i) pass();
    size_t clear = 0, colourful = 0;
    count(capture(std::getenv("VEXBANE_KEEP_GAME_FRAME")), clear, colourful);
    EXPECT_LT(clear, 1280u * 720u / 2) << "the level's meshes should cover most of the picture";
    EXPECT_GT(colourful, 2000u) << "the board and its pieces should show in colour";

    // With every mesh hidden, only the clear colour is left outside the display's windows.
    for (entt::entity mesh : registry.view<DRAW::GeometryData>()) registry.emplace_or_replace<DRAW::DoNotRender>(mesh);
    const std::vector<uint8_t> bare = capture(nullptr);
    size_t covered = 0;
    std::vector<uint8_t> outsideWindows;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            bool inWindow = false;
            for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
                inWindow |= window->Active && x >= window->Pos.x && x < window->Pos.x + window->Size.x &&
                            y >= window->Pos.y && y < window->Pos.y + window->Size.y;
            }
            const size_t at = (static_cast<size_t>(y) * 1280 + x) * 4;
            if (inWindow) {
                ++covered;
            } else {
                outsideWindows.insert(outsideWindows.end(), bare.begin() + at, bare.begin() + at + 4);
            }
        }
    }
    count(outsideWindows, clear, colourful);
    EXPECT_EQ(clear, 1280u * 720u - covered);
    registry.clear<DRAW::VulkanRenderer>();
    registry.clear();
}

}  // namespace
