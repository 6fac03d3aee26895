// Shader files as a player may leave them, run through the real game binary on the display
// DISPLAY names: blocks as HLSL packs them reach a game under the validation layer; a source
// whose preprocessing runs away stops the game at the compiler's limits with the file named
// (in the build under test and, through VEXBANE_SHADER_GAME_DIR, in the sanitizers' build);
// and a game stopped while its shaders compile leaves no compiler behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "render/hlsl_compiler.h"
#include "support/driven_game.h"
#include "support/fitting_shaders.h"
#include "support/game_process.h"
#include "support/ini_text.h"
#include "support/private_display.h"
#include "support/runaway_shaders.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

fs::path GameFolderUnderTest() {
    const char* chosen = std::getenv("VEXBANE_SHADER_GAME_DIR");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(VEXBANE_GAME_DIR);
}

// Makes `source` the game's shader of that stage, as ../custom.hlsl.
void UseShader(const testsupport::GameFolderCopy& game, ShaderStage stage, const std::string& source) {
    testsupport::WriteFile(game.root() / "custom.hlsl", source);
    const fs::path defaults = game.root() / "defaults.ini";
    testsupport::WriteFile(
        defaults, testsupport::WithIniValue(testsupport::ReadFile(defaults), "Shaders",
                                            stage == ShaderStage::Vertex ? "vertex" : "pixel", "../custom.hlsl"));
}

bool IsRunning(pid_t pid) {
    // A process that has ended but is not yet reaped by whoever inherited it is a zombie.
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

class ShaderFilesBlackBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    }
};

TEST_F(ShaderFilesBlackBox, APixelShaderOfHlslPackedValuesReachesAGameUnderTheValidationLayer) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    const testsupport::GameFolderCopy folder;
    UseShader(folder, ShaderStage::Pixel, testsupport::kHlslPackedPixelShader);
    testsupport::DrivenGame game(folder);
    ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
    const testsupport::ScreenLayout layout = game.Layout();
    ASSERT_GT(layout.W, 0.0f) << game.Diagnostics();
    ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
    ASSERT_TRUE(game.Click(layout.cx(), layout.MenuButtonY(0))) << game.Diagnostics();
    ASSERT_TRUE(game.Await("[Play] Starting new game...")) << game.Diagnostics();
    ASSERT_TRUE(game.AwaitFrames(10, "IN_GAME_HUD")) << game.Diagnostics();
    ASSERT_TRUE(game.RequestClose());
    int status = -1;
    ASSERT_TRUE(game.WaitForExit(60s, status));
    EXPECT_EQ(status, 0) << game.Diagnostics();
    const std::string output = game.Output() + game.Diagnostics();
    EXPECT_EQ(output.find("VUID"), std::string::npos) << output;
    EXPECT_EQ(output.find("Validation Error"), std::string::npos) << output;
}

// Shader modules and the pipeline are made at start-up, where the validation layer looks at
// what they declare: the game is closed once it draws.
TEST_F(ShaderFilesBlackBox, EveryShaderTheCheckLetsThroughStartsTheGameWithoutAValidationMessage) {
    ::setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
    for (const testsupport::FittingShader& c : testsupport::FittingShaders()) {
        SCOPED_TRACE(c.what);
        const testsupport::GameFolderCopy folder;
        UseShader(folder, c.stage, c.source);
        const testsupport::GameRun run = testsupport::RunGame(folder, /*closeWindow=*/true, true, 120s, 2s);
        const std::string output = run.standardOutput + run.standardError;
        EXPECT_EQ(run.exitStatus, 0) << output;
        EXPECT_EQ(output.find("VUID"), std::string::npos) << output;
        EXPECT_EQ(output.find("Validation"), std::string::npos) << output;
    }
}

TEST_F(ShaderFilesBlackBox, ARunawayShaderStopsTheGameAtTheCompilersLimitWithTheFileNamed) {
    const fs::path staged = GameFolderUnderTest();
    if (!fs::exists(staged / "bin" / "vexbane")) GTEST_SKIP() << "no game staged in " << staged;
        // Under AddressSanitizer the allocator keeps what the compiler frees for a while, so even
        // the spinning one grows, and may reach the cap before the deadline. The game is the
        // sanitizers' when another folder is named, and in a sanitized build its own is too.
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#else
    const bool sanitized = std::getenv("VEXBANE_SHADER_GAME_DIR") != nullptr;
#endif
    struct Case {
        bool growing;
        const char* limit;
    };
    for (const Case& c :
         {Case{true, "reached its memory cap of 512 MiB"}, Case{false, "passed its deadline of 20 s"}}) {
        SCOPED_TRACE(c.limit);
        const std::string fatal = "Fatal error: pixel shader \"../custom.hlsl\" does not compile: the shader compiler ";
        const testsupport::GameFolderCopy game(staged);
        UseShader(game, ShaderStage::Pixel, testsupport::RunawayShaderSource(c.growing));
        const auto start = std::chrono::steady_clock::now();
        const testsupport::GameRun run = testsupport::RunGame(game, /*closeWindow=*/false, true, 120s);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
        const bool eitherLimit =
            sanitized && !c.growing && run.standardError.find(fatal + "reached its memory cap") != std::string::npos;
        EXPECT_TRUE(eitherLimit || run.standardError.find(fatal + c.limit) != std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find("crashed"), std::string::npos) << run.standardError;
        // The compilation overlaps the rest of start-up: the deadline, and a little for ending.
        EXPECT_LT(took, kShaderCompileDeadline + 10s);
        EXPECT_LT(static_cast<std::size_t>(run.peakResidentKilobytes) * 1024, kShaderCompilerMemoryCap);
    }
}

// Ended while it compiles, by a stop request (SIGTERM, SIGINT or a hang-up, which end the
// game within a second or two) or by SIGKILL: the compiler does not outlive the game either way.
TEST_F(ShaderFilesBlackBox, AGameEndedWhileItsShadersCompileLeavesNoCompilerRunning) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    struct Case {
        int signal;
        int status;
    };
    for (const Case& c : {Case{SIGTERM, 0}, Case{SIGINT, 0}, Case{SIGHUP, 0}, Case{SIGKILL, 128 + SIGKILL}}) {
        SCOPED_TRACE(::strsignal(c.signal));
        const testsupport::GameFolderCopy folder;
        UseShader(folder, ShaderStage::Pixel, testsupport::RunawayShaderSource(false));
        testsupport::DrivenGame game(folder);
        // The window is up, so the game's own stop handling is in place, and the compiler runs.
        ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
        const std::string task = "/proc/" + std::to_string(game.Pid()) + "/task/" + std::to_string(game.Pid());
        const std::string children = testsupport::ReadFile(task + "/children");
        ASSERT_FALSE(children.empty()) << "no compiler process" << game.Diagnostics();
        const pid_t compiler = static_cast<pid_t>(std::stol(children));
        ASSERT_TRUE(IsRunning(compiler));

        const auto signalled = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(game.Pid(), c.signal), 0);
        int status = -1;
        ASSERT_TRUE(game.WaitForExit(10s, status)) << game.Diagnostics();
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2s);
        EXPECT_EQ(status, c.status) << game.Diagnostics();
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (IsRunning(compiler) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(IsRunning(compiler)) << "the compiler outlived the game";
    }
}

}  // namespace
