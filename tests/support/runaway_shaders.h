#pragma once
// Pixel shaders that run away. Whose preprocessing does: forty macros, each twice the one
// before. One is a sum of 2^40 terms, which grows the compiler's memory by about 100 MB a
// second; the other is 2^40 empty statements, which holds a core with little memory.
// And ones that compile in seconds, but that the driver builds for minutes, growing by
// gigabytes (the shader check turns them away).
#include <string>

namespace testsupport {

// 4,096 steps unrolled: 836,332 bytes of SPIR-V.
constexpr const char* kUnrolledPixelShader =
    "float4 main(float4 at : SV_POSITION) : SV_TARGET { float4 color = float4(at.xy / 1000, 0, 1);\n"
    "  [unroll] for (int q = 0; q < 4096; ++q) color.x = sin(color.x * 1.0001f + q);\n"
    "  return color; }\n";

// A megabyte of function-local array, written in a loop and read where the pixel says.
constexpr const char* kLocalArrayPixelShader =
    "float4 main(float4 at : SV_POSITION) : SV_TARGET { float big[262144];\n"
    "  [loop] for (int i = 0; i < 262144; ++i) big[i] = i * at.x;\n"
    "  return big[uint(at.x * at.y) % 262144]; }\n";

// A loop that exits early, which the compiler leaves rolled with its unroll request. Given
// that request, the driver unrolled it fully inside the game and overflowed its stack, or held
// the start-up for most of a minute, 800 MB larger (so did RayMarchPixelShader(4096), for
// minutes at 1.2 GB). The renderer drops the request.
constexpr const char* kEarlyExitUnrollPixelShader =
    "float4 main(float4 at : SV_POSITION) : SV_TARGET { float x = at.x; int i = 0;\n"
    "  [unroll] while (true) { x = x * 1.0001f + 0.5f; i++; if (i >= 100000) break; }\n"
    "  return float4(at.xy / 1000, x * 1e-9f, 1); }\n";

inline std::string RunawayShaderSource(bool growing) {
    std::string source = growing ? "#define A0 (1+1)\n" : "#define A0 ;\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string before = "A" + std::to_string(i - 1);
        source += "#define A" + std::to_string(i) + " " +
                  (growing ? "(" + before + "+" + before + ")" : before + " " + before) + "\n";
    }
    return source +
           (growing ? "float4 main() : SV_TARGET { return A40; }\n" : "float4 main() : SV_TARGET { A40 return 1; }\n");
}

}  // namespace testsupport
