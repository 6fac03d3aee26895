#pragma once
// Whether a compiled vertex and pixel shader fit the pipeline the renderer builds
// (render/pipeline_layout.h). The shaders are files in the game's folder, and the driver takes
// a module that declares what the pipeline lacks as given: it crashes on it, or draws nothing
// without a word. So what they declare is read from their SPIR-V and compared first, with what
// the device allows their interfaces.
#include <cstddef>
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

// The driver builds the pipeline inside the game, and lavapipe's code generator has no bound of
// its own: a large module, or large local arrays, hold the game for minutes and grow it by
// gigabytes before its menu. These caps are far above the shipped shaders (4.4 and 1.7 KB of
// SPIR-V, 16 bytes of local variables each). A vertex and a pixel shader each just within all
// three (48 KB of SPIR-V, 2 KB of variables they write, 1 KB of constant tables) reach the first
// frame 1.4-2.6 s after the shipped pair with the driver's shader cache off, and 21 MB larger;
// at 32 KB of SPIR-V, 1.2-2.0 s. A vertex shader costs the driver more than a pixel shader of
// the same size: at 64 KB the pair took four seconds more.
constexpr std::size_t kMaxShaderModuleBytes = 48 * 1024;
// Function-local and private variables of a module that the shader writes, together, as the
// driver lays them out.
constexpr uint64_t kMaxShaderVariableBytes = 2 * 1024;
// Variables that only ever hold a constant table: the driver spells each out and builds it far
// more slowly than a variable it writes. One 1,024-int table read once adds 8-13 s to the start,
// a written array of the same size 1 s at most; a pair with 2 KB of float4 tables each reaches
// its first frame 5-8 s after the shipped one. A static const array read at run-time indices is
// copied once per read; the driver is given one variable for the copies of a table of scalars
// or vectors in a function (ShareConstantTables), which counts once: a 256-int noise table read
// at eight places then reaches the first frame 0.25-0.5 s after the shipped pair, not 2.5-4.5 s,
// and a 1 KB float4 table read at sixteen places 0.5-0.8 s after. The copies of a table of
// matrices, which cost the driver more shared, count each.
constexpr uint64_t kMaxShaderConstantCopyBytes = 1024;

// The first thing that does not fit, the vertex shader's before the pixel shader's; nothing
// when both fit. The limits are the device's, which the stages' interfaces must stay within.
std::optional<ShaderMisfit> FindShaderMisfit(const std::vector<uint32_t>& vertexWords,
                                             const std::vector<uint32_t>& pixelWords,
                                             const VkPhysicalDeviceLimits& limits);

// An unroll request is a hint, which the compiler has already taken where it could: a loop
// still in the module is one it left rolled (one that exits early, or whose count it cannot
// know), and lavapipe would unroll it fully while it builds the pipeline, inside the game,
// without bound: a 100,000-step loop overflows the driver's stack or holds start-up with 800 MB
// more, a 4,096-step ray march holds start-up for minutes. Clears that request, and only it, in
// each loop of a module the check has let through, so the driver treats such a loop as any
// other; what the loop computes does not change.
void DropUnrollRequests(std::vector<uint32_t>& words);

// shaderc copies a static const array into a fresh local variable at each read at a run-time
// index, and lavapipe builds every copy spelled out. Lets the copies of one constant in one
// function share the first, stored its constant once at the function's start (it holds nothing
// else, so every read still reads the constant): the driver builds each table once, as the
// check counts it. For a module the check has let through.
void ShareConstantTables(std::vector<uint32_t>& words);
