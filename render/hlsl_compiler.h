#pragma once
// HLSL to SPIR-V, as the renderer compiles its shaders at start-up (shaderc, entry point
// kShaderEntryPoint). Needs no Vulkan device, so the shader checks can be tested and fuzzed on
// exactly what the game would build.
//
// Each compilation runs in a child process: the shader files are outside input, and the
// compiler (glslang, inside shaderc) crashes on some malformed HLSL, such as an entry point
// with an unnamed parameter. A crash there is then a compile error like any other.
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
    // does not compile (or compiles to nothing, or the compiler crashed on it).
    struct Result {
        std::vector<uint32_t> words;
        std::string errors;
    };
    Result Compile(const std::string& source, ShaderStage stage) const;

private:
    // The compilation itself, in this process.
    Result CompileHere(const std::string& source, ShaderStage stage) const;

    shaderc_compiler_t compiler_;
    shaderc_compile_options_t options_;
};
