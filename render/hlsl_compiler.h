#pragma once
// HLSL to SPIR-V, as the renderer compiles its shaders at start-up (shaderc, entry point
// kShaderEntryPoint). Needs no Vulkan device, so the shader checks can be tested and fuzzed on
// exactly what the game would build.
//
// The compiler runs in a process of its own: the shader files are outside input, and the
// compiler (glslang, inside shaderc) crashes on some malformed HLSL, such as an entry point
// with an unnamed parameter, and runs for ever or grows without bound on others (a macro that
// doubles forty times). A crash there is then a compile error like any other, and so is a
// compilation that passes its deadline, its memory cap or the game's wait for it. One process
// compiles both stages, so the compiler's set-up is paid once, and it can be started early,
// while the game is still small and single-threaded, to compile alongside the rest of start-up.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "render/pipeline_layout.h"

// What one compilation may take: far above what the shipped shaders need (well under a
// second, about 40 MB resident). Both are measured on the compiler's own work, so a loaded
// or suspended machine changes neither: the deadline is on its CPU time, and a runaway that
// grows does so at about 100 MB a second of it, so it reaches the cap long before the
// deadline. The memory cap is on how far the compiler's resident memory grows past what it
// shared with the game at the fork, watched by the compiler itself: a sanitizer reserves
// terabytes of address space, so an address-space limit caps nothing.
constexpr std::chrono::seconds kShaderCompileDeadline{20};
// A compiler that does no work (stopped on its own, blocked, deadlocked) never reaches its
// deadline: the game waits for one compilation at most this long as well, counted only in the
// time the game itself runs (a game stopped with its compiler, by Ctrl-Z, has not waited). Far
// past the deadline, so that a compiler on a loaded machine, given as little as a sixth of a
// core, still meets its deadline first.
constexpr std::chrono::seconds kShaderCompilerWaitLimit{120};
constexpr std::size_t kShaderCompilerMemoryCap = std::size_t{512} << 20;
// The compiler ends itself this far below the cap: it looks every few milliseconds, and a
// runaway grows by about a megabyte in that time, so it never holds the whole cap.
constexpr std::size_t kShaderCompilerMemoryHeadroom = std::size_t{32} << 20;

// The module's words; none, with the compiler's message as it gave it, when the source does
// not compile (or compiles to nothing, or the compiler crashed or passed one of its limits).
struct CompiledShader {
    std::vector<uint32_t> words;
    std::string errors;
};

// The two stages' sources compiled in one compiler process, started by the constructor.
class ShaderCompilation {
public:
    // A stage without a source is not compiled, and gives no words and no message.
    ShaderCompilation(const std::optional<std::string>& vertexSource, const std::optional<std::string>& pixelSource);
    // Ends the compiler if it still runs.
    ~ShaderCompilation();
    ShaderCompilation(const ShaderCompilation&) = delete;
    ShaderCompilation& operator=(const ShaderCompilation&) = delete;

    // Waits for one stage's result. While it waits, stopRequested (when given) is asked a few
    // dozen times a second; once it says yes the compiler is ended and there is no result.
    std::optional<CompiledShader> Take(ShaderStage stage, const std::function<bool()>& stopRequested = {});

private:
    // Reads what the compiler sends and ends it when it passes its deadline or the wait limit,
    // or is no longer wanted.
    void Watch(int channel);
    void EndCompiler();

    pid_t child_ = -1;
    bool wanted_[2] = {false, false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<CompiledShader> results_[2];
    bool finished_ = false;  // the compiler has ended and every wanted stage has its result
    bool abandoned_ = false;  // nobody waits any more: end the compiler
    std::thread watch_;
};

// One source of one stage, compiled in a compiler process and waited for.
CompiledShader CompileHlsl(const std::string& source, ShaderStage stage);
