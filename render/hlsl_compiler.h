#pragma once
// HLSL to SPIR-V, as the renderer compiles its shaders at start-up (shaderc, entry point
// kShaderEntryPoint). Needs no Vulkan device, so the shader checks can be tested and fuzzed on
// exactly what the game would build.
#include <shaderc/shaderc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/pipeline_layout.h"

class HlslCompiler {
public:
    HlslCompiler();
    ~HlslCompiler();
    HlslCompiler(const HlslCompiler&) = delete;
    HlslCompiler& operator=(const HlslCompiler&) = delete;

    // The module's words; none, with the compiler's message as it gave it, when the source
    // does not compile (or compiles to nothing).
    struct Result {
        std::vector<uint32_t> words;
        std::string errors;
    };
    Result Compile(const std::string& source, ShaderStage stage) const;

private:
    shaderc_compiler_t compiler_;
    shaderc_compile_options_t options_;
};
