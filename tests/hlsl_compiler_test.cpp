// The shader compiler's process: both stages from one process, runaway sources ended at their
// limits with a message that says which, a stop request that ends the wait and the compiler,
// and the shader files as the renderer reads them.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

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

TEST(HlslCompiler, OneProcessCompilesBothStagesAndLeavesAStageWithoutASourceOut) {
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
// out of memory, and the message says which limit, not that the compiler crashed.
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
        const auto start = Clock::now();
        const CompiledShader result = CompileHlsl(c.source, ShaderStage::Pixel);
        const auto took = Clock::now() - start;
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
        // The deadline, and a little for ending and reaping the process.
        EXPECT_LT(took, kShaderCompileDeadline + std::chrono::seconds(2));
        EXPECT_LT(PeakOfChildren(), kShaderCompilerMemoryCap);
    }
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
