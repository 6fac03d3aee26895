// The shader check as the game runs it on a shader file: the bytes after the first are HLSL
// source, compiled for the stage the first byte picks (even: vertex, odd: pixel), and what
// compiles is checked with the shipped shader of the other stage. Nothing may read outside a
// module; a source that does not compile (the compiler crashing on it included) and a misfit
// always say why, the shipped vertex shader never takes the blame for a fuzzed pixel shader, and
// what fits still fits once the game has dropped its loops' unroll requests.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "render/hlsl_compiler.h"
#include "render/shader_interface.h"
#include "support/required_device_limits.h"

namespace {

std::vector<uint32_t> CompiledShipped(const char* file, ShaderStage stage) {
    std::ifstream in(std::string(VEXBANE_ASSETS_DIR "/") + file);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<uint32_t> words = CompileHlsl(source, stage).words;
    FUZZ_CHECK(!words.empty());
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<uint32_t> shippedVertex = CompiledShipped("VertexShader.hlsl", ShaderStage::Vertex);
    static const std::vector<uint32_t> shippedPixel = CompiledShipped("PixelShader.hlsl", ShaderStage::Pixel);
    if (size == 0) return 0;
    const ShaderStage stage = data[0] % 2 == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
    const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
    const CompiledShader compiled = CompileHlsl(source, stage);
    if (compiled.words.empty()) {
        FUZZ_CHECK(!compiled.errors.empty());
        return 0;
    }

    static const VkPhysicalDeviceLimits limits = testsupport::RequiredDeviceLimits();
    const auto check = [&](const std::vector<uint32_t>& words) {
        return stage == ShaderStage::Vertex ? FindShaderMisfit(words, shippedPixel, limits)
                                            : FindShaderMisfit(shippedVertex, words, limits);
    };
    const std::optional<ShaderMisfit> misfit = check(compiled.words);
    if (misfit) {
        FUZZ_CHECK(!misfit->reason.empty());
        FUZZ_CHECK(stage == ShaderStage::Vertex || misfit->stage == ShaderStage::Pixel);
        return 0;
    }
    // What fits reaches the driver with its loops' unroll requests dropped and its constant
    // tables' copies shared, and fits still.
    std::vector<uint32_t> edited = compiled.words;
    DropUnrollRequests(edited);
    ShareConstantTables(edited);
    FUZZ_CHECK(!check(edited));
    return 0;
}
