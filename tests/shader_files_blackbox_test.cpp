// Shader files as a player may leave them, run through the real game binary on the display
// DISPLAY names: blocks as HLSL packs them reach a game under the validation layer; a source
// whose preprocessing runs away stops the game at the compiler's limits with the file named
// (in the build under test and, through VEXBANE_SHADER_GAME_DIR, in the sanitizers' build);
// and a game stopped while its shaders compile leaves no compiler behind; a start-up stopped
// for long goes on, and one whose compiler alone is stopped ends at the game's wait limit.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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
    // The cap is on what the compiler grows past what it shares with the game it was forked
    // from. The game is no larger at the fork than when it stops on a shader that does not
    // compile, a little later.
    const testsupport::GameFolderCopy stopping(staged);
    UseShader(stopping, ShaderStage::Pixel, "float4 main( : SV_TARGET { return 1; }\n");
    const testsupport::GameRun stopped = testsupport::RunGame(stopping, /*closeWindow=*/false, true, 240s);
    ASSERT_TRUE(stopped.exited);
    ASSERT_EQ(stopped.exitStatus, 1) << stopped.standardError;
    const std::size_t gameAtTheFork = static_cast<std::size_t>(stopped.peakResidentKilobytes) * 1024;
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
        const testsupport::GameRun run = testsupport::RunGame(game, /*closeWindow=*/false, true, 240s);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1) << run.standardOutput << run.standardError;
        const bool eitherLimit =
            sanitized && !c.growing && run.standardError.find(fatal + "reached its memory cap") != std::string::npos;
        EXPECT_TRUE(eitherLimit || run.standardError.find(fatal + c.limit) != std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find("crashed"), std::string::npos) << run.standardError;
        // The deadline is on the compiler's work, which overlaps the rest of start-up: the
        // deadline, and a little for the game's own start and end, whatever else the machine
        // runs meanwhile.
        EXPECT_LT(run.cpuSeconds, std::chrono::duration<double>(kShaderCompileDeadline + 10s).count());
        EXPECT_LT(static_cast<std::size_t>(run.peakResidentKilobytes) * 1024, gameAtTheFork + kShaderCompilerMemoryCap);
    }
}

// The game from the folder through its splash to the main menu, closed there: the processor
// time it took to reach the menu, or -1 when it did not come.
double CpuSecondsToTheMenu(const testsupport::GameFolderCopy& folder) {
    testsupport::DrivenGame game(folder);
    if (!game.FindWindow() || !game.SkipSplash()) {
        ADD_FAILURE() << "no menu" << game.Diagnostics();
        return -1;
    }
    const double cpu = game.CpuSeconds();
    EXPECT_TRUE(game.RequestClose());
    int status = -1;
    EXPECT_TRUE(game.WaitForExit(60s, status));
    EXPECT_EQ(status, 0) << game.Diagnostics();
    EXPECT_EQ(game.Errors(), "");
    return cpu;
}

// Loops that exit early pass every cap with their unroll request, which the driver once carried
// out in full inside the game: the first overflowed its stack, the second held the start-up for
// minutes. Each now reaches the menu for about the processor time the shipped pair takes.
TEST_F(ShaderFilesBlackBox, AnUnrollRequestOnALoopThatExitsEarlyDoesNotHoldTheStartUp) {
    const testsupport::PrivateDisplay display;
    testsupport::UsePrivateDisplay(display);
    const double shipped = CpuSecondsToTheMenu(testsupport::GameFolderCopy());
    ASSERT_GT(shipped, 0);
    const std::string rayMarch = testsupport::RayMarchPixelShader(4096);
    for (const char* source : {testsupport::kEarlyExitUnrollPixelShader, rayMarch.c_str()}) {
        SCOPED_TRACE(source);
        const testsupport::GameFolderCopy folder;
        UseShader(folder, ShaderStage::Pixel, source);
        const double cpu = CpuSecondsToTheMenu(folder);
        EXPECT_GT(cpu, 0);
        EXPECT_LT(cpu, shipped + 3.0) << "the shipped pair: " << shipped << " s";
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

// The compiler process of the game, once the game has started it; -1 when none came within the
// time.
pid_t AwaitCompiler(pid_t game, std::chrono::seconds within) {
    const std::string children = "/proc/" + std::to_string(game) + "/task/" + std::to_string(game) + "/children";
    for (const auto deadline = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(1ms)) {
        const std::string listed = testsupport::ReadFile(children);
        if (!listed.empty()) return static_cast<pid_t>(std::stol(listed));
    }
    return -1;
}

// The shipped vertex shader with a long unrolled loop: well over 64 KB of SPIR-V, more than a
// pipe holds, so the compiler waits for the game to read it. (The shader check then refuses a
// module that large.)
std::string LargeModuleVertexShader() {
    std::string source = testsupport::ReadFile(VEXBANE_SOURCE_DIR "/assets/VertexShader.hlsl");
    source.insert(source.rfind("  return output;"),
                  "  [unroll] for (int q = 0; q < 600; ++q) output.sunlit.x = sin(output.sunlit.x * 1.0001f + q);\n");
    return source;
}

// Stopped while its shaders compile, then continued: the game with its compiler, as Ctrl-Z
// stops them, for longer than both the compiler's deadline and the game's wait for it; or the
// game alone, for longer than the deadline, while its compiler waits for it to read a large
// module. The deadline counts the compiler's own work only, and the wait only the time the game
// runs, so the game goes on to its menu with the shipped shaders, and the large module reaches
// the shader check.
TEST_F(ShaderFilesBlackBox, AStartUpStoppedForLongerThanTheDeadlineGoesOnAsIfItHadNotBeen) {
    const testsupport::PrivateDisplay display;
    UsePrivateDisplay(display);
    for (const bool compilerToo : {true, false}) {
        SCOPED_TRACE(compilerToo ? "the game and its compiler stopped" : "the game alone stopped");
        const testsupport::GameFolderCopy folder;
        if (!compilerToo) UseShader(folder, ShaderStage::Vertex, LargeModuleVertexShader());
        testsupport::DrivenGame game(folder);
        const pid_t compiler = AwaitCompiler(game.Pid(), 30s);
        ASSERT_GT(compiler, 0) << "no compiler process" << game.Diagnostics();
        ASSERT_EQ(::kill(game.Pid(), SIGSTOP), 0);
        if (compilerToo) {
            ASSERT_EQ(::kill(compiler, SIGSTOP), 0);
        }
        std::this_thread::sleep_for(compilerToo ? kShaderCompilerWaitLimit + 5s : kShaderCompileDeadline + 5s);
        if (compilerToo) ::kill(compiler, SIGCONT);
        ::kill(game.Pid(), SIGCONT);

        int status = -1;
        if (compilerToo) {
            ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
            ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
            ASSERT_TRUE(game.Await("Rendering screen: MAIN_MENU")) << game.Diagnostics();
            ASSERT_TRUE(game.RequestClose());
            ASSERT_TRUE(game.WaitForExit(60s, status));
            EXPECT_EQ(status, 0) << game.Diagnostics();
        } else {
            ASSERT_TRUE(game.WaitForExit(60s, status)) << game.Diagnostics();
            EXPECT_EQ(status, 1) << game.Diagnostics();
            const std::string errors = game.Errors();
            EXPECT_NE(errors.find("Fatal error: vertex shader \"../custom.hlsl\" compiles to "), std::string::npos)
                << errors;
            EXPECT_EQ(errors.find("deadline"), std::string::npos) << errors;
        }
    }
}

// A compiler stopped on its own (SIGSTOP to it alone, a debugger), as one blocked or deadlocked,
// does no work and never meets its deadline: the game, which runs on, waits for it until its
// wait limit, then stops with the shader named, and no compiler is left. The vertex shader is
// compiled first, and it holds the compiler for the deadline, so it is the one the compiler is
// stopped on.
TEST_F(ShaderFilesBlackBox, ACompilerStoppedAloneStopsTheGameAtItsWaitLimitWithTheFileNamed) {
    const testsupport::PrivateDisplay display;
    UsePrivateDisplay(display);
    const testsupport::GameFolderCopy folder;
    UseShader(folder, ShaderStage::Vertex, testsupport::RunawayShaderSource(false));
    const auto started = std::chrono::steady_clock::now();
    testsupport::DrivenGame game(folder);
    const pid_t compiler = AwaitCompiler(game.Pid(), 30s);
    ASSERT_GT(compiler, 0) << "no compiler process" << game.Diagnostics();
    ASSERT_EQ(::kill(compiler, SIGSTOP), 0);
    const auto stopped = std::chrono::steady_clock::now();

    int status = -1;
    // The limit, and time for the game's own start and end on a busy machine.
    ASSERT_TRUE(game.WaitForExit(kShaderCompilerWaitLimit + 30s, status)) << "still waiting" << game.Diagnostics();
    EXPECT_GE(std::chrono::steady_clock::now() - started, kShaderCompilerWaitLimit);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, kShaderCompilerWaitLimit + 30s);
    EXPECT_EQ(status, 1) << game.Diagnostics();
    EXPECT_NE(game.Errors().find("Fatal error: vertex shader \"../custom.hlsl\" does not compile: the shader "
                                 "compiler gave no result within its wait limit of 120 s and was ended"),
              std::string::npos)
        << game.Diagnostics();
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (IsRunning(compiler) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(IsRunning(compiler)) << "the compiler outlived the game";
}

// A container or a chroot may have no /proc. The game starts there with its shipped shaders,
// and a runaway shader still meets the compiler's memory cap.
TEST_F(ShaderFilesBlackBox, WithoutProcTheShippedShadersCompileAndTheMemoryCapHolds) {
    // A mount namespace of the game's own, with an empty folder over /proc.
    const std::vector<std::string> withoutProc = {"/usr/bin/unshare", "-m", "--propagation", "private", "/bin/sh",
                                                  "-c", "mount -t tmpfs none /proc && exec ./vexbane"};
    if (std::system("unshare -m --propagation private true 2>/dev/null") != 0)
        GTEST_SKIP() << "this machine gives no mount namespace of its own (needs root)";
    struct Case {
        const char* what;
        bool runaway;
    };
    for (const Case& c : {Case{"the shipped shaders", false}, Case{"a runaway pixel shader", true}}) {
        SCOPED_TRACE(c.what);
        const testsupport::GameFolderCopy game;
        if (c.runaway) UseShader(game, ShaderStage::Pixel, testsupport::RunawayShaderSource(true));
        const fs::path logs = game.root().parent_path();
        const pid_t pid = testsupport::detail::Spawn(withoutProc, game.bin(), logs / "game.out", logs / "game.err", true);
        if (!c.runaway) {
            EXPECT_TRUE(testsupport::CloseGameWindow(pid, logs, 90));
        }
        int status = -1;
        long peakKilobytes = 0;
        ASSERT_TRUE(testsupport::detail::Wait(pid, 240s, status, &peakKilobytes));
        const std::string errors = testsupport::ReadFile(logs / "game.err");
        EXPECT_EQ(errors.find("cannot be watched"), std::string::npos) << errors;
        if (c.runaway) {
            EXPECT_EQ(status, 1) << errors;
            EXPECT_NE(errors.find("reached its memory cap of 512 MiB"), std::string::npos) << errors;
            EXPECT_LT(static_cast<std::size_t>(peakKilobytes) * 1024, kShaderCompilerMemoryCap);
        } else {
            EXPECT_EQ(status, 0) << errors;
        }
    }
}

}  // namespace
