#include "render/hlsl_compiler.h"

#include <shaderc/shaderc.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// How often the compiler looks at its own memory, and the game at the compiler's time, in
// milliseconds of the compiler's work. A runaway compilation grows by a few megabytes in that time.
constexpr int kWatchPeriodMilliseconds = 5;
// How the compiler process ends when it stops itself: its memory grew past the cap, or its
// growth cannot be watched.
constexpr int kGrewPastMemoryCap = 90;
constexpr int kGrowthUnwatched = 91;
// A watch slice (a poll of kWatchPeriodMilliseconds) that returns this long after it began means
// the game itself was stopped meanwhile: that slice is left out of its wait.
constexpr std::chrono::seconds kStoppedGameSlice{1};
// How often a wait asks whether the game was asked to stop.
constexpr std::chrono::milliseconds kStopQuestionPeriod{20};

// What the compiler hands back across the pipe for each stage: the stage, which kind of result
// it is, the length of what follows (native order: both ends are this machine), then the
// module's bytes or the compiler's message.
constexpr char kWords = 'W';
constexpr char kErrors = 'E';
constexpr std::size_t kHeaderSize = 2 + sizeof(uint32_t);

std::size_t StageIndex(ShaderStage stage) { return stage == ShaderStage::Vertex ? 0 : 1; }

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

CompiledShader CompileHere(shaderc_compiler_t compiler, shaderc_compile_options_t options, const std::string& source,
                           ShaderStage stage) {
    const bool vertex = stage == ShaderStage::Vertex;
    // The input name starts every line of the compiler's messages.
    shaderc_compilation_result_t compiled = shaderc_compile_into_spv(
        compiler, source.c_str(), source.size(), vertex ? shaderc_vertex_shader : shaderc_fragment_shader,
        vertex ? "main.vert" : "main.frag", kShaderEntryPoint, options);
    CompiledShader result;
    const size_t bytes = shaderc_result_get_length(compiled);
    if (shaderc_result_get_compilation_status(compiled) != shaderc_compilation_status_success || bytes == 0) {
        result.errors = shaderc_result_get_error_message(compiled);
        // An empty source "compiles" to nothing without a word.
        if (result.errors.empty()) result.errors = "the shader compiled to nothing\n";
    } else {
        result.words.resize(bytes / sizeof(uint32_t));
        std::memcpy(result.words.data(), shaderc_result_get_bytes(compiled), result.words.size() * sizeof(uint32_t));
    }
    shaderc_result_release(compiled);
    return result;
}

// The compiler process's resident size when its watch started, in kilobytes as getrusage gives
// it. It counts the pages the process still shares with the game it was forked from, which are
// not the compiler's to answer for.
long residentAtStartKilobytes = 0;

// Called on the compiler process's CPU-time timer: it samples only while the compiler works.
// getrusage needs no /proc, and it is a plain system call, safe here.
void CheckOwnGrowth(int) {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) ::_exit(kGrowthUnwatched);
    const long grownKilobytes = std::max(0L, usage.ru_maxrss - residentAtStartKilobytes);
    if (static_cast<std::size_t>(grownKilobytes) * 1024 > kShaderCompilerMemoryCap - kShaderCompilerMemoryHeadroom)
        ::_exit(kGrewPastMemoryCap);
}

// 0 once the compiler watches its growth; otherwise why it cannot (an errno).
int WatchOwnGrowth() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return errno;
    residentAtStartKilobytes = usage.ru_maxrss;
    struct sigaction action {};
    action.sa_handler = CheckOwnGrowth;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    const itimerval period{{0, kWatchPeriodMilliseconds * 1000}, {0, kWatchPeriodMilliseconds * 1000}};
    if (::sigaction(SIGPROF, &action, nullptr) != 0 || ::setitimer(ITIMER_PROF, &period, nullptr) != 0) return errno;
    return 0;
}

// Hands one stage's result to the game; false when it cannot. A game that no longer reads fails
// the write (EPIPE: the game ignores SIGPIPE, and so does this process).
bool SendResult(int channel, ShaderStage stage, const CompiledShader& result) {
    const bool words = !result.words.empty();
    const char* payload = words ? reinterpret_cast<const char*>(result.words.data()) : result.errors.data();
    const std::size_t size = words ? result.words.size() * sizeof(uint32_t) : result.errors.size();
    char header[kHeaderSize] = {static_cast<char>(StageIndex(stage)), words ? kWords : kErrors};
    const uint32_t length = static_cast<uint32_t>(size);
    std::memcpy(header + 2, &length, sizeof length);
    return size <= UINT32_MAX && WriteAll(channel, header, sizeof header) && WriteAll(channel, payload, size);
}

// The compiler process: compiles each stage that has a source and sends its result.
[[noreturn]] void RunCompiler(int channel, pid_t game, const std::optional<std::string>* sources) {
    // It ends with the game, however the game ends; if the game has already gone, at once.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != game) ::_exit(EXIT_FAILURE);
    // A stop request ends this process as it would any other. A crash ends it by its signal,
    // whatever handlers the game's process has (a sanitizer's or a fuzzer's would report it as
    // the game's own). A signal the game was started with ignored (nohup, a job in the
    // background) stays ignored, as in any program the game would start. Only the compilation
    // happens here; _exit leaves everything the game holds (its console buffers, its saves) to
    // the game.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction current {};
        const bool ignored = ::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                             current.sa_handler == SIG_IGN;
        if (!ignored) std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // A compiler whose growth cannot be watched has no cap: it does not run, and says why.
    if (const int error = WatchOwnGrowth(); error != 0) {
        const CompiledShader unwatched{
            {}, std::string("the shader compiler's memory cannot be watched: ") + std::strerror(error) + "\n"};
        for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Pixel}) {
            if (sources[StageIndex(stage)] && !SendResult(channel, stage, unwatched)) break;
        }
        ::_exit(kGrowthUnwatched);
    }

    shaderc_compiler_t compiler = shaderc_compiler_initialize();
    shaderc_compile_options_t options = shaderc_compile_options_initialize();
    shaderc_compile_options_set_source_language(options, shaderc_source_language_hlsl);
    shaderc_compile_options_set_invert_y(options, false);
    for (const ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Pixel}) {
        const std::optional<std::string>& source = sources[StageIndex(stage)];
        if (!source) continue;
        // Nobody waits for the rest when the game does not take this one.
        if (!SendResult(channel, stage, CompileHere(compiler, options, *source, stage))) ::_exit(EXIT_FAILURE);
    }
    ::_exit(EXIT_SUCCESS);
}

bool IsCrash(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL || signal == SIGABRT ||
           signal == SIGTRAP || signal == SIGSYS;
}

std::string ReachedMemoryCap() {
    return "the shader compiler reached its memory cap of " + std::to_string(kShaderCompilerMemoryCap >> 20) +
           " MiB on this source and was ended\n";
}

// Why the compiler process ended without handing a stage's result back.
std::string CompilerStopped(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kGrewPastMemoryCap) return ReachedMemoryCap();
    if (WIFEXITED(status) && WEXITSTATUS(status) == kGrowthUnwatched)
        return "the shader compiler's memory cannot be watched\n";
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const std::string which = std::to_string(signal) + ", " + ::strsignal(signal);
        if (IsCrash(signal)) return "the shader compiler crashed on this source (signal " + which + ")\n";
        return "the shader compiler was ended from outside (signal " + which + ")\n";
    }
    return "the shader compiler ended without a result (status " + std::to_string(WEXITSTATUS(status)) + ")\n";
}

std::string PassedDeadline() {
    return "the shader compiler passed its deadline of " + std::to_string(kShaderCompileDeadline.count()) +
           " s on this source and was ended\n";
}

std::string PassedWaitLimit() {
    return "the shader compiler gave no result within its wait limit of " +
           std::to_string(kShaderCompilerWaitLimit.count()) + " s and was ended\n";
}

// The CPU time the process of that clock has used; zero when it cannot be read.
std::chrono::nanoseconds WorkDone(clockid_t clock) {
    timespec used{};
    if (::clock_gettime(clock, &used) != 0) return {};
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

// A game started with SIGCHLD ignored has its children reaped by the kernel: waitpid could then
// never tell how the compiler ended.
void LetChildrenBeWaitedFor() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_IGN)
        std::signal(SIGCHLD, SIG_DFL);
}

// Takes every whole message at the front of `received` into `results`; false when one cannot be
// a result (the stream is then not to be trusted further).
bool TakeMessages(std::string& received, std::optional<CompiledShader>* results, bool& tookOne) {
    tookOne = false;
    while (received.size() >= kHeaderSize) {
        uint32_t length = 0;
        std::memcpy(&length, received.data() + 2, sizeof length);
        if (received.size() - kHeaderSize < length) return true;
        const unsigned char stage = static_cast<unsigned char>(received[0]);
        const char kind = received[1];
        const char* payload = received.data() + kHeaderSize;
        if (stage > 1 || (kind != kWords && kind != kErrors) ||
            (kind == kWords && (length == 0 || length % sizeof(uint32_t) != 0)))
            return false;
        CompiledShader result;
        if (kind == kWords) {
            result.words.resize(length / sizeof(uint32_t));
            std::memcpy(result.words.data(), payload, length);
        } else {
            result.errors.assign(payload, length);
        }
        results[stage] = std::move(result);
        tookOne = true;
        received.erase(0, kHeaderSize + length);
    }
    return true;
}

}  // namespace

ShaderCompilation::ShaderCompilation(const std::optional<std::string>& vertexSource,
                                     const std::optional<std::string>& pixelSource) {
    const std::optional<std::string> sources[2] = {vertexSource, pixelSource};
    wanted_[0] = vertexSource.has_value();
    wanted_[1] = pixelSource.has_value();
    int channel[2];
    const pid_t game = ::getpid();
    pid_t child = -1;
    int error = 0;
    LetChildrenBeWaitedFor();
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        error = errno;
    } else if ((child = ::fork()) < 0) {
        error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
    }
    if (error != 0) {
        for (std::size_t i = 0; i < 2; ++i) {
            if (wanted_[i])
                results_[i] = CompiledShader{
                    {}, std::string("the shader compiler could not be started: ") + std::strerror(error) + "\n"};
        }
        finished_ = true;
        return;
    }
    if (child == 0) {
        ::close(channel[0]);
        RunCompiler(channel[1], game, sources);
    }
    ::close(channel[1]);
    child_ = child;
    watch_ = std::thread(&ShaderCompilation::Watch, this, channel[0]);
}

ShaderCompilation::~ShaderCompilation() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    if (watch_.joinable()) watch_.join();
}

std::optional<CompiledShader> ShaderCompilation::Take(ShaderStage stage, const std::function<bool()>& stopRequested) {
    const std::size_t i = StageIndex(stage);
    std::unique_lock<std::mutex> lock(mutex_);
    // Asked without the lock: the question may take its time.
    const auto askedToStop = [&] {
        lock.unlock();
        const bool stop = stopRequested();
        lock.lock();
        return stop;
    };
    while (!results_[i]) {
        if (!wanted_[i]) return CompiledShader{};
        if (!stopRequested) {
            changed_.wait(lock);
            continue;
        }
        changed_.wait_for(lock, kStopQuestionPeriod);
        if (!results_[i] && askedToStop()) break;
    }
    // A stop request from a terminal reaches the compiler too, which then ends without a
    // result: that is the stop, not a failure of the shader.
    const bool stopped = !results_[i] || (stopRequested && results_[i]->words.empty() && askedToStop());
    if (stopped) {
        // The watch ends the compiler; once it has, nothing of it is left.
        abandoned_ = true;
        changed_.wait(lock, [this] { return finished_; });
        return std::nullopt;
    }
    return std::move(*results_[i]);
}

void ShaderCompilation::EndCompiler() { ::kill(child_, SIGKILL); }

void ShaderCompilation::Watch(int channel) {
    std::string received;
    std::optional<CompiledShader> arrived[2];
    std::string whyEnded;
    bool garbled = false;
    // The deadline is on the compiler's own work: time it spends stopped (Ctrl-Z) or waiting
    // for a game that is stopped to read its result does not count. The clock needs no /proc.
    clockid_t compilerClock{};
    const int clockError = ::clock_getcpuclockid(child_, &compilerClock);
    const bool timed = clockError == 0;
    if (!timed) {
        whyEnded = std::string("the shader compiler's time cannot be watched: ") + std::strerror(clockError) + "\n";
        EndCompiler();
    }
    std::chrono::nanoseconds compilationStarted{};
    // The wall time the game has waited for the compilation under way, while it ran itself.
    std::chrono::steady_clock::duration waited{};
    auto sliceStarted = std::chrono::steady_clock::now();
    while (timed) {
        pollfd ready{channel, POLLIN, 0};
        if (::poll(&ready, 1, kWatchPeriodMilliseconds) > 0) {
            char buffer[65536];
            const ssize_t count = ::read(channel, buffer, sizeof buffer);
            if (count == 0) break;  // the compiler has ended
            if (count < 0 && errno != EINTR && errno != EAGAIN) break;
            if (count > 0) {
                received.append(buffer, static_cast<std::size_t>(count));
                bool tookOne = false;
                garbled = !TakeMessages(received, arrived, tookOne);
                if (tookOne) {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    for (std::size_t i = 0; i < 2; ++i) {
                        if (arrived[i] && !results_[i]) results_[i] = std::move(arrived[i]);
                    }
                    changed_.notify_all();
                    // Each compilation has its own deadline and its own wait.
                    compilationStarted = WorkDone(compilerClock);
                    waited = {};
                }
                if (garbled) {
                    EndCompiler();
                    break;
                }
            }
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (abandoned_) {
                EndCompiler();
                break;
            }
        }
        if (WorkDone(compilerClock) - compilationStarted > kShaderCompileDeadline) {
            whyEnded = PassedDeadline();
            EndCompiler();
            break;
        }
        const auto sliceEnded = std::chrono::steady_clock::now();
        if (sliceEnded - sliceStarted < kStoppedGameSlice) waited += sliceEnded - sliceStarted;
        sliceStarted = sliceEnded;
        if (waited > kShaderCompilerWaitLimit) {
            whyEnded = PassedWaitLimit();
            EndCompiler();
            break;
        }
    }
    ::close(channel);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {}

    const std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < 2; ++i) {
        if (!wanted_[i] || results_[i]) continue;
        if (!whyEnded.empty()) {
            results_[i] = CompiledShader{{}, whyEnded};
        } else if (garbled) {
            results_[i] = CompiledShader{{}, "the shader compiler sent a result that cannot be read\n"};
        } else {
            results_[i] = CompiledShader{{}, CompilerStopped(status)};
        }
    }
    finished_ = true;
    changed_.notify_all();
}

CompiledShader CompileHlsl(const std::string& source, ShaderStage stage) {
    const bool vertex = stage == ShaderStage::Vertex;
    ShaderCompilation compilation(vertex ? std::optional<std::string>(source) : std::nullopt,
                                  vertex ? std::nullopt : std::optional<std::string>(source));
    return *compilation.Take(stage);
}
