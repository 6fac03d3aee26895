#pragma once
// Whether a compiled vertex and pixel shader fit the pipeline the renderer builds
// (render/pipeline_layout.h). The shaders are files in the game's folder, and the driver takes
// a module that declares what the pipeline lacks as given: it crashes on it, or draws nothing
// without a word. So what they declare is read from their SPIR-V and compared first; nothing
// here needs a Vulkan device.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/pipeline_layout.h"

struct ShaderMisfit {
    ShaderStage stage;
    // What does not fit, to follow the shader's name: "declares a sampled image at set 3,
    // binding 0, which the pipeline does not have", "writes no colour", ...
    std::string reason;
};

// The first thing that does not fit, the vertex shader's before the pixel shader's; nothing
// when both fit.
std::optional<ShaderMisfit> FindShaderMisfit(const std::vector<uint32_t>& vertexWords,
                                             const std::vector<uint32_t>& pixelWords);
