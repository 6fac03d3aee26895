// The shader compiler's process: both stages of one compilation, runaway sources ended at their
// limits with a message that says which, on the compiler's own work and growth (so a loaded
// machine or a large game changes neither), the signals the game was started with ignored, a
// compiler whose memory cannot be watched saying why, a crash told as one even when the game
// ignores SIGCHLD, a stop request that ends the wait and the compiler, and the shader files as
// the renderer reads them.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "render/hlsl_compiler.h"
#include "render/shader_sources.h"
#include "support/runaway_shaders.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string& ShippedSource(ShaderStage stage) {
    static const std::string vertex = testsupport::ReadFile(VEXBANE_SOURCE_DIR "/assets/VertexShader.hlsl");
    static const std::string pixel = testsupport::ReadFile(VEXBANE_SOURCE_DIR "/assets/PixelShader.hlsl");
    return stage == ShaderStage::Vertex ? vertex : pixel;
}

// The largest resident size of the children this process has waited for, in bytes.
std::size_t PeakOfChildren() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// The largest resident size of this process so far, in bytes: a child forked now shares no more.
std::size_t OwnPeak() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// The processor time the children this process has waited for have used, user and system.
std::chrono::microseconds WorkOfChildren() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// The compiler this process has started last (forked from this thread), as the kernel lists it.
pid_t CompilerProcess() {
    const std::string children =
        testsupport::ReadFile("/proc/self/task/" + std::to_string(::gettid()) + "/children");
    return children.empty() ? -1 : static_cast<pid_t>(std::stol(children.substr(children.rfind(' ', children.size() - 2) + 1)));
}

bool IsRunning(pid_t pid) {
    // A process that has ended but is not yet reaped is a zombie.
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t state = stat.rfind(')');
    return state != std::string::npos && state + 2 < stat.size() && stat[state + 2] != 'Z';
}

// Waits until the process catches the signal, or (caught false) no longer catches it.
bool AwaitCatching(pid_t process, int signal, bool caught) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    for (; Clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        const std::string status = testsupport::ReadFile("/proc/" + std::to_string(process) + "/status");
        const std::size_t at = status.find("SigCgt:\t");
        if (at == std::string::npos) continue;
        const unsigned long long mask = std::stoull(status.substr(at + 8, 16), nullptr, 16);
        if (((mask & (1ULL << (signal - 1))) != 0) == caught) return true;
    }
    return false;
}

// Waits until the compiler has set its own handling of the signal in place of the one it was
// forked with (a signal sent before that runs the test's handler in the compiler).
bool AwaitDefaultHandling(pid_t compiler, int signal) { return AwaitCatching(compiler, signal, false); }

// Waits until the compiler has set all its signal handling: it watches its growth on SIGPROF,
// which it starts after the rest. A signal sent before that finds the disposition it was forked
// with, whatever the compiler does with it.
bool AwaitOwnHandling(pid_t compiler) { return AwaitCatching(compiler, SIGPROF, true); }

// The disposition of a signal, set for the length of a test.
class SignalDisposition {
public:
    SignalDisposition(int signal, void (*handler)(int)) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, &before_);
    }
    ~SignalDisposition() { ::sigaction(signal_, &before_, nullptr); }
    SignalDisposition(const SignalDisposition&) = delete;
    SignalDisposition& operator=(const SignalDisposition&) = delete;

private:
    int signal_;
    struct sigaction before_ {};
};

TEST(HlslCompiler, BothStagesOfOneCompilationCompileAndAStageWithoutASourceIsLeftOut) {
    ShaderCompilation both(ShippedSource(ShaderStage::Vertex), ShippedSource(ShaderStage::Pixel));
    const std::optional<CompiledShader> vertex = both.Take(ShaderStage::Vertex);
    const std::optional<CompiledShader> pixel = both.Take(ShaderStage::Pixel);
    ASSERT_TRUE(vertex && pixel);
    EXPECT_FALSE(vertex->words.empty()) << vertex->errors;
    EXPECT_FALSE(pixel->words.empty()) << pixel->errors;

    ShaderCompilation pixelOnly(std::nullopt, std::string("float4 main( : SV_TARGET { return 1; }\n"));
    const std::optional<CompiledShader> none = pixelOnly.Take(ShaderStage::Vertex);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->words.empty() && none->errors.empty());
    const std::optional<CompiledShader> broken = pixelOnly.Take(ShaderStage::Pixel);
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->words.empty());
    EXPECT_EQ(broken->errors.rfind("main.frag:1: error", 0), 0u) << broken->errors;
}

// A preprocessing that explodes, in memory or in time. Either is ended at its limit, never by the machine running
// out of memory, and the message says which limit, not that the compiler crashed. Both limits are on the
// compiler's own work, which other busy processes on the machine do not change: the growing one always meets
// its cap first, and the spinning one is ended once it has worked for the deadline, however long that took.
TEST(HlslCompiler, ARunawayCompilationIsEndedAtItsDeadlineOrItsMemoryCap) {
    struct Case {
        const char* what;
        std::string source;
        const char* limit;
    };
    const Case cases[] = {
        {"growing", testsupport::RunawayShaderSource(true), "memory cap of 512 MiB"},
        {"spinning", testsupport::RunawayShaderSource(false), "deadline of 20 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto workedBefore = WorkOfChildren();
        const std::size_t atTheFork = OwnPeak();
        const CompiledShader result = CompileHlsl(c.source, ShaderStage::Pixel);
        const auto worked = WorkOfChildren() - workedBefore;
        EXPECT_TRUE(result.words.empty());
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator keeps what the compiler frees for a while: even the spinning
        // one grows, and may reach the cap first.
        const bool eitherLimit = result.errors.find("reached its memory cap") != std::string::npos;
#else
        const bool eitherLimit = false;
#endif
        EXPECT_TRUE(eitherLimit || result.errors.find(c.limit) != std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find("crashed"), std::string::npos) << result.errors;
        // The deadline, and a little for ending the process.
        EXPECT_LT(worked, kShaderCompileDeadline + std::chrono::seconds(1));
        // The cap is on what the compiler grows past what it shares with this process at the fork.
        EXPECT_LT(PeakOfChildren(), atTheFork + kShaderCompilerMemoryCap);
    }
}

// Forked from a game larger than the cap, the compiler shares all of it at first: the cap is on what the
// compiler grows itself, so the shipped shader compiles, and a runaway is still ended at the cap.
TEST(HlslCompiler, TheMemoryCapIsOnWhatTheCompilerGrowsNotOnWhatItSharesWithTheGame) {
    const std::size_t gameSize = kShaderCompilerMemoryCap + (std::size_t{128} << 20);
    std::vector<char> game(gameSize);
    for (std::size_t page = 0; page < game.size(); page += 4096) game[page] = 1;

    const CompiledShader shipped = CompileHlsl(ShippedSource(ShaderStage::Pixel), ShaderStage::Pixel);
    EXPECT_FALSE(shipped.words.empty()) << shipped.errors;
    const CompiledShader growing = CompileHlsl(testsupport::RunawayShaderSource(true), ShaderStage::Pixel);
    EXPECT_NE(growing.errors.find("reached its memory cap"), std::string::npos) << growing.errors;
    EXPECT_LT(PeakOfChildren(), gameSize + kShaderCompilerMemoryCap);
    EXPECT_EQ(game[gameSize / 2], 1);
}

// A game started with a signal ignored (nohup ignores SIGHUP; a job started in the background,
// SIGINT) passes that on to the compiler, which a hang-up then leaves compiling. One the game
// handles itself ends the compiler as it would any process.
TEST(HlslCompiler, TheCompilerKeepsTheSignalsTheGameWasStartedWithIgnored) {
    const SignalDisposition ignored(SIGHUP, SIG_IGN);
    ShaderCompilation spinning(std::nullopt, testsupport::RunawayShaderSource(false));
    const pid_t compiler = CompilerProcess();
    ASSERT_GT(compiler, 0);
    ASSERT_TRUE(AwaitOwnHandling(compiler));
    ASSERT_EQ(::kill(compiler, SIGHUP), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(IsRunning(compiler)) << "a hang-up ended the compiler";

    static volatile sig_atomic_t interrupted = 0;
    const SignalDisposition handled(SIGINT, [](int) { interrupted = 1; });
    ShaderCompilation interruptible(std::nullopt, testsupport::RunawayShaderSource(false));
    const pid_t interruptibleCompiler = CompilerProcess();
    ASSERT_TRUE(AwaitDefaultHandling(interruptibleCompiler, SIGINT));
    ASSERT_EQ(::kill(interruptibleCompiler, SIGINT), 0);
    const std::optional<CompiledShader> result = interruptible.Take(ShaderStage::Pixel);
    ASSERT_TRUE(result);
    EXPECT_NE(result->errors.find("was ended from outside (signal 2, Interrupt)"), std::string::npos)
        << result->errors;
    EXPECT_EQ(interrupted, 0);
}

// A sandbox (a container's seccomp profile, say) that refuses a call the compiler is watched
// with: the timer it watches its own growth on, or the check of the clock the game reads its
// time on. The compiler does not run unwatched, and each stage it was given says why. The
// sandbox is a process of the test's own, so that the rest of the test keeps its calls.
TEST(HlslCompiler, ACompilerThatCannotBeWatchedSaysWhy) {
    struct Case {
        const char* what;
        int refusedCall;
        const char* why;
    };
    for (const Case& c : {Case{"the timer", __NR_setitimer, "the shader compiler's memory cannot be watched"},
                          Case{"the clock", __NR_clock_getres, "the shader compiler's time cannot be watched"}}) {
        SCOPED_TRACE(c.what);
        int channel[2];
        ASSERT_EQ(::pipe(channel), 0);
        const pid_t sandbox = ::fork();
        ASSERT_GE(sandbox, 0);
        if (sandbox == 0) {
            ::close(channel[0]);
            sock_filter refuse[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(c.refusedCall), 0, 1),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            };
            const sock_fprog filter{static_cast<unsigned short>(sizeof refuse / sizeof refuse[0]), refuse};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0)
                ::_exit(2);
            ShaderCompilation both(ShippedSource(ShaderStage::Vertex), ShippedSource(ShaderStage::Pixel));
            const std::string said =
                both.Take(ShaderStage::Vertex)->errors + "|" + both.Take(ShaderStage::Pixel)->errors;
            ::_exit(::write(channel[1], said.data(), said.size()) == static_cast<ssize_t>(said.size()) ? 0 : 3);
        }
        ::close(channel[1]);
        std::string said;
        char buffer[4096];
        for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(count));
        ::close(channel[0]);
        int status = -1;
        ASSERT_EQ(::waitpid(sandbox, &status, 0), sandbox);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the sandbox could not be set up: " << status;
        const std::string why = std::string(c.why) + ": Operation not permitted\n";
        EXPECT_EQ(said, why + "|" + why);
    }
}

// With SIGCHLD ignored, the kernel would reap the compiler before the game could ask how it ended.
TEST(HlslCompiler, ACrashIsToldAsOneWhenTheGameWasStartedWithSigchldIgnored) {
    const SignalDisposition ignored(SIGCHLD, SIG_IGN);
    const CompiledShader result = CompileHlsl("float4 main(float3) : SV_TARGET { return 1; }\n", ShaderStage::Pixel);
    EXPECT_TRUE(result.words.empty());
    EXPECT_NE(result.errors.find("the shader compiler crashed on this source (signal"), std::string::npos)
        << result.errors;
}

// Asked to stop while it compiles, a wait gives up at once, and the compiler is gone by then.
TEST(HlslCompiler, AStopRequestEndsTheWaitAndTheCompiler) {
    ShaderCompilation spinning(std::nullopt, testsupport::RunawayShaderSource(false));
    int questions = 0;
    const auto start = Clock::now();
    const std::optional<CompiledShader> result = spinning.Take(ShaderStage::Pixel, [&] { return ++questions == 10; });
    EXPECT_FALSE(result);
    EXPECT_EQ(questions, 10);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    // Reaped: nothing of this process is left to wait for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The renderer reads its shader files through the whole-file reader: a file that is not one
// gives the reader's reason, and a byte-order mark, which the compiler takes for a stray
// token, is left out.
TEST(ShaderSourceFile, ReadsPastAByteOrderMarkAndGivesTheReasonOfAFileThatCannotBeRead) {
    const testsupport::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    const std::string marked = "\xEF\xBB\xBF" + ShippedSource(ShaderStage::Pixel);
    testsupport::WriteFile(folder / "marked.hlsl", marked);
    std::filesystem::create_directory(folder / "folder.hlsl");
    { std::ofstream(folder / "huge.hlsl"); }
    std::filesystem::resize_file(folder / "huge.hlsl", kLargestShaderSource + 1);

    const ShaderSourceFile read = ReadShaderSource((folder / "marked.hlsl").string());
    EXPECT_EQ(read.read.error, 0);
    EXPECT_EQ(read.text, ShippedSource(ShaderStage::Pixel));
    EXPECT_FALSE(CompileHlsl(read.text, ShaderStage::Pixel).words.empty());

    struct Case {
        const char* file;
        const char* reason;
    };
    for (const Case& c : {Case{"folder.hlsl", "Is a directory"}, Case{"huge.hlsl", "File too large"},
                          Case{"missing.hlsl", "No such file or directory"}}) {
        const ShaderSourceFile unreadable = ReadShaderSource((folder / c.file).string());
        EXPECT_EQ(unreadable.read.reason, c.reason) << c.file;
        EXPECT_TRUE(unreadable.text.empty()) << c.file;
    }
}

}  // namespace
