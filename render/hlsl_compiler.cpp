#include "render/hlsl_compiler.h"

#include <cstring>

HlslCompiler::HlslCompiler()
    : compiler_(shaderc_compiler_initialize()), options_(shaderc_compile_options_initialize()) {
    shaderc_compile_options_set_source_language(options_, shaderc_source_language_hlsl);
    shaderc_compile_options_set_invert_y(options_, false);
}

HlslCompiler::~HlslCompiler() {
    shaderc_compile_options_release(options_);
    shaderc_compiler_release(compiler_);
}

HlslCompiler::Result HlslCompiler::Compile(const std::string& source, ShaderStage stage) const {
    const bool vertex = stage == ShaderStage::Vertex;
    // The input name starts every line of the compiler's messages.
    shaderc_compilation_result_t compiled = shaderc_compile_into_spv(
        compiler_, source.c_str(), source.size(), vertex ? shaderc_vertex_shader : shaderc_fragment_shader,
        vertex ? "main.vert" : "main.frag", kShaderEntryPoint, options_);
    Result result;
    const size_t bytes = shaderc_result_get_length(compiled);
    if (shaderc_result_get_compilation_status(compiled) != shaderc_compilation_status_success || bytes == 0) {
        result.errors = shaderc_result_get_error_message(compiled);
    } else {
        result.words.resize(bytes / sizeof(uint32_t));
        std::memcpy(result.words.data(), shaderc_result_get_bytes(compiled), result.words.size() * sizeof(uint32_t));
    }
    shaderc_result_release(compiled);
    return result;
}
