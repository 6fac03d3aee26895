#pragma once
// Pixel shaders that run away. Whose preprocessing does: forty macros, each twice the one
// before. One is a sum of 2^40 terms, which grows the compiler's memory by about 100 MB a
// second; the other is 2^40 empty statements, which holds a core with little memory.
// And ones that compile in seconds, but that the driver builds for minutes, growing by
// gigabytes (the shader check turns them away).
#include <string>

#include "support/fitting_shaders.h"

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
// Shaders as players write them, around static const tables read at run-time indices, which
// the compiler copies into a local variable at each read: tables larger than the driver builds
// in bounded time, and a table of bones, whose copies it builds each. With no cap, these reach
// the first frame 5-30 s after the shipped pair.
inline const std::string& PerlinNoisePixelShader() {
    static const std::string source = PermutationTable("perm", 512) +
        "static const float3 grad3[12] = { float3(1, 1, 0), float3(-1, 1, 0), float3(1, -1, 0), float3(-1, -1, 0),\n"
        "  float3(1, 0, 1), float3(-1, 0, 1), float3(1, 0, -1), float3(-1, 0, -1), float3(0, 1, 1), float3(0, -1, 1),\n"
        "  float3(0, 1, -1), float3(0, -1, -1) };\n"
        "float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }\n"
        "float grad(int hash, float3 d) { return dot(grad3[hash % 12], d); }\n"
        "float perlin(float3 p) {\n"
        "  int3 i = int3(floor(p)) & 255; float3 f = frac(p);\n"
        "  int aa = perm[perm[perm[i.x] + i.y] + i.z], ab = perm[perm[perm[i.x] + i.y + 1] + i.z];\n"
        "  int ba = perm[perm[perm[i.x + 1] + i.y] + i.z], bb = perm[perm[perm[i.x + 1] + i.y + 1] + i.z];\n"
        "  float3 u = float3(fade(f.x), fade(f.y), fade(f.z));\n"
        "  float x1 = lerp(grad(aa, f), grad(ba, f - float3(1, 0, 0)), u.x);\n"
        "  float x2 = lerp(grad(ab, f - float3(0, 1, 0)), grad(bb, f - float3(1, 1, 0)), u.x);\n"
        "  float x3 = lerp(grad(perm[aa + 1], f - float3(0, 0, 1)), grad(perm[ba + 1], f - float3(1, 0, 1)), u.x);\n"
        "  float x4 = lerp(grad(perm[ab + 1], f - float3(0, 1, 1)), grad(perm[bb + 1], f - float3(1, 1, 1)), u.x);\n"
        "  return lerp(lerp(x1, x2, u.y), lerp(x3, x4, u.y), u.z); }\n"
        "float4 main([[vk::location(0)]] float3 toEye : TOEYE, [[vk::location(2)]] nointerpolation float3 unlit : UNLIT)\n"
        "  : SV_TARGET { return float4(unlit * (0.9f + 0.2f * perlin(toEye * 0.5f)), 1); }\n";
    return source;
}

inline const std::string& PalettePixelShader() {
    static const std::string source = [] {
        std::string palette = "static const float3 palette[256] = {";
        for (int i = 0; i < 256; ++i)
            palette += std::string(i % 4 == 0 ? "\n  " : " ") + "float3(" + std::to_string(i / 255.0) + ", " +
                       std::to_string((i * 7 % 256) / 255.0) + ", " + std::to_string((255 - i) / 255.0) + "),";
        return palette + "\n};\n" +
               "float4 main([[vk::location(1)]] float3 normal : NORMAL, [[vk::location(5)]] nointerpolation float3 toSun\n"
               "  : TOSUN) : SV_TARGET { return float4(palette[uint(saturate(dot(normalize(normal), toSun)) * 255)], 1); }\n";
    }();
    return source;
}

inline const std::string& BoneBlendingVertexShader() {
    static const std::string source = [] {
        std::string bones = "static const float4x4 bones[16] = {";
        for (int b = 0; b < 16; ++b) {
            const std::string s = std::to_string(1 + 0.01 * b), t = std::to_string(0.01 * b);
            bones += "\n  float4x4(" + s + ", 0, 0, 0, 0, " + s + ", 0, 0, 0, 0, " + s + ", 0, " + t + ", -" + t + ", 0, 1),";
        }
        return bones + "\n};\n" +
               "struct Out { float4 p : SV_POSITION; [[vk::location(0)]] float3 a : A; [[vk::location(1)]] float3 b : B;\n"
               "  [[vk::location(2)]] nointerpolation float3 c : C; [[vk::location(3)]] nointerpolation float3 d : D;\n"
               "  [[vk::location(4)]] nointerpolation float4 e : E; [[vk::location(5)]] nointerpolation float3 f : F; };\n" +
               "Out main([[vk::location(0)]] float3 position : POSITION, [[vk::location(1)]] float2 uv : TEXCOORD0,\n"
               "  uint id : SV_VertexID) {\n"
               "  uint4 bone = uint4(id, id + 5, id + 9, id + 13) % 16;\n"
               "  float4 weight = float4(uv * 0.5f, 0.25f, 0); weight.w = 1 - weight.x - weight.y - weight.z;\n"
               "  float4 p = float4(position, 1);\n"
               "  Out o = (Out)0; o.p = mul(p, bones[bone.x]) * weight.x + mul(p, bones[bone.y]) * weight.y +\n"
               "    mul(p, bones[bone.z]) * weight.z + mul(p, bones[bone.w]) * weight.w; return o; }\n";
    }();
    return source;
}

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
