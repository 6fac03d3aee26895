#pragma once
// Shaders of one stage that fit the pipeline together with the shipped shader of the other
// stage: the shader check lets them through, so the validation layer must take them without a
// word too.
#include <string>
#include <vector>

#include "render/pipeline_layout.h"

namespace testsupport {

// glslang lays blocks out as HLSL packs them (a float3 right after a float), which Vulkan
// 1.1's block layout allows and 1.0's does not.
constexpr const char* kHlslPackedPixelShader =
    "[[vk::binding(0, 0)]] cbuffer S { float a; float3 b; float2 c; float3x3 m; float e[2]; };\n"
    "float4 main() : SV_TARGET { return float4(b * a, c.x) + float4(m[1], e[1] + c.y); }\n";

// A ray march towards a box and a sphere, unroll requested; it leaves the loop when it meets
// them, so the compiler keeps it a loop.
inline std::string RayMarchPixelShader(int steps) {
    return "float sdBox(float3 p, float3 b) { float3 q = abs(p) - b;\n"
           "  return length(max(q, 0.0f)) + min(max(q.x, max(q.y, q.z)), 0.0f); }\n"
           "float sdScene(float3 p) {\n"
           "  return min(sdBox(p - float3(0.5f, 0, 3), 0.3f), length(p - float3(-0.5f, 0, 3)) - 0.4f); }\n"
           "float4 main(float4 at : SV_POSITION) : SV_TARGET {\n"
           "  float3 p = 0; float3 dir = normalize(float3(at.xy / 640 - 1, 1)); float glow = 0;\n"
           "  [unroll] for (int i = 0; i < " +
           std::to_string(steps) +
           "; ++i) {\n"
           "    float d = sdScene(p); if (d < 0.001f) break; glow += 0.002f / (0.01f + d); p += d * dir; }\n"
           "  return float4(glow, 0, 0, 1); }\n";
}

// "static const int name[n] = { ... };" of a permutation of 0..255, repeated to n entries.
inline std::string PermutationTable(const char* name, int n) {
    std::string table = std::string("static const int ") + name + "[" + std::to_string(n) + "] = {";
    for (int i = 0; i < n; ++i) table += (i % 16 == 0 ? "\n  " : " ") + std::to_string((i * 151 + 7) % 256) + ",";
    return table + "\n};\n";
}

// Shaders as players write them, around static const tables read at run-time indices. The
// compiler copies such a table into a fresh local variable at each read (eight of a 256-int
// table here); the driver is given one to build.
inline const std::string& ValueNoisePixelShader() {
    static const std::string source = PermutationTable("perm", 256) +
        "float hash(int2 c) { return perm[(perm[c.x & 255] + c.y) & 255] / 255.0f; }\n"
        "float valueNoise(float2 p) {\n"
        "  int2 i = int2(floor(p)); float2 f = frac(p); float2 u = f * f * (3.0f - 2.0f * f);\n"
        "  return lerp(lerp(hash(i), hash(i + int2(1, 0)), u.x), lerp(hash(i + int2(0, 1)), hash(i + int2(1, 1)), u.x),\n"
        "              u.y); }\n"
        "float4 main(float4 at : SV_POSITION, [[vk::location(2)]] nointerpolation float3 unlit : UNLIT) : SV_TARGET {\n"
        "  return float4(unlit * (0.85f + 0.3f * valueNoise(at.xy / 16.0f)), 1); }\n";
    return source;
}

struct FittingShader {
    const char* what;
    ShaderStage stage;
    const char* source;
};

// "static const float4 table[entries] = { ... };": at 64 entries, 1 KB, the most of constant
// tables a shader may copy into local variables.
inline std::string ConstantTable(int entries) {
    std::string table = "static const float4 table[" + std::to_string(entries) + "] = {";
    for (int i = 0; i < entries; ++i)
        table += (i % 4 == 0 ? "\n  " : " ") + std::string("float4(") + std::to_string(i % 7) + ".25f, " +
                 std::to_string(i % 11) + ".5f, " + std::to_string(i % 13) + ".75f, 1),";
    return table + "\n};\n";
}

inline const std::vector<FittingShader>& FittingShaders() {
    static const std::string shortRayMarch = RayMarchPixelShader(64);
    static const std::string pixelAtTheCaps =
        ConstantTable(64) +
        "float4 main(float4 at : SV_POSITION) : SV_TARGET { float big[500];\n"
        "  [loop] for (int i = 0; i < 500; ++i) big[i] = i * at.x;\n"
        "  float4 color = table[uint(at.x * at.y) % 64] + big[uint(at.x * at.y) % 500];\n"
        "  [unroll] for (int q = 0; q < 217; ++q) color.x = sin(color.x * 1.0001f + q);\n"
        "  return color; }\n";
    static const std::string vertexAtTheCaps =
        ConstantTable(64) +
        "struct Out { float4 p : SV_POSITION; [[vk::location(0)]] float3 a : A; [[vk::location(1)]] float3 b : B;\n"
        "  [[vk::location(2)]] nointerpolation float3 c : C; [[vk::location(3)]] nointerpolation float3 d : D;\n"
        "  [[vk::location(4)]] nointerpolation float4 e : E; [[vk::location(5)]] nointerpolation float3 f : F; };\n"
        "Out main([[vk::location(0)]] float3 position : POSITION, uint id : SV_VertexID) { float big[500];\n"
        "  [loop] for (int i = 0; i < 500; ++i) big[i] = i * position.x;\n"
        "  Out o = (Out)0; o.p = float4(position, 1) + table[id % 64] * 0.0001f; o.p.w += big[id % 500] * 0.0001f;\n"
        "  [unroll] for (int q = 0; q < 217; ++q) o.p.x = sin(o.p.x * 1.0001f + q);\n"
        "  return o; }\n";
    static const std::vector<FittingShader> shaders = {
        // Reads one attribute, binds nothing, writes only the position and what the pixel shader
        // reads.
        {"a vertex shader of the position alone", ShaderStage::Vertex,
         "struct Out { float4 p : SV_POSITION; [[vk::location(0)]] float3 a : A; [[vk::location(1)]] float3 b : B;\n"
         "  [[vk::location(2)]] nointerpolation float3 c : C; [[vk::location(3)]] nointerpolation float3 d : D;\n"
         "  [[vk::location(4)]] nointerpolation float4 e : E; [[vk::location(5)]] nointerpolation float3 f : F; };\n"
         "Out main([[vk::location(2)]] float3 normal : NORMAL) {\n"
         "  Out o = (Out)0; o.p = float4(normal, 1); return o; }\n"},
        {"a vertex shader of HLSL-packed scene values", ShaderStage::Vertex,
         "struct Out { float4 p : SV_POSITION; [[vk::location(0)]] float3 a : A; [[vk::location(1)]] float3 b : B;\n"
         "  [[vk::location(2)]] nointerpolation float3 c : C; [[vk::location(3)]] nointerpolation float3 d : D;\n"
         "  [[vk::location(4)]] nointerpolation float4 e : E; [[vk::location(5)]] nointerpolation float3 f : F; };\n"
         "[[vk::binding(0, 0)]] cbuffer S { float a; float3 b; float2 c; float3x3 m; float e[2]; };\n"
         "Out main([[vk::location(0)]] float3 position : POSITION) {\n"
         "  Out o = (Out)0; o.p = float4(position * b + mul(m, position) * a, c.x + e[1]); return o; }\n"},
        {"a pixel shader of HLSL-packed scene values", ShaderStage::Pixel, kHlslPackedPixelShader},
        {"a pixel shader of a short ray march, unroll requested", ShaderStage::Pixel, shortRayMarch.c_str()},
        // Just within every cap of what the driver is given to build: about 47 KB of SPIR-V, with
        // 2,032 bytes of local variables it writes and a 1,024-byte constant table it copies
        // (the vertex shader about 48 KB, with 2,028 and 1,024).
        {"a pixel shader at every cap of what the driver builds", ShaderStage::Pixel, pixelAtTheCaps.c_str()},
        {"a vertex shader at every cap of what the driver builds", ShaderStage::Vertex, vertexAtTheCaps.c_str()},
        // Lighting over 8 octaves of noise: about 37 KB of SPIR-V.
        {"a pixel shader of lighting and eight octaves of noise", ShaderStage::Pixel,
         "float hash(float3 p) { p = frac(p * 0.3183099f + 0.1f); p *= 17.0f;\n"
         "  return frac(p.x * p.y * p.z * (p.x + p.y + p.z)); }\n"
         "float noise(float3 x) { float3 i = floor(x); float3 f = frac(x); f = f * f * (3.0f - 2.0f * f);\n"
         "  return lerp(lerp(lerp(hash(i), hash(i + float3(1, 0, 0)), f.x),\n"
         "                   lerp(hash(i + float3(0, 1, 0)), hash(i + float3(1, 1, 0)), f.x), f.y),\n"
         "              lerp(lerp(hash(i + float3(0, 0, 1)), hash(i + float3(1, 0, 1)), f.x),\n"
         "                   lerp(hash(i + float3(0, 1, 1)), hash(i + float3(1, 1, 1)), f.x), f.y), f.z); }\n"
         "float fbm(float3 p) { float v = 0, a = 0.5f;\n"
         "  [unroll] for (int o = 0; o < 8; ++o) { v += a * noise(p); p = p * 2.03f + 17.0f; a *= 0.5f; }\n"
         "  return v; }\n"
         "float4 main([[vk::location(0)]] float3 toEye : TOEYE, [[vk::location(1)]] float3 worldNormal : NORMAL,\n"
         "  [[vk::location(2)]] nointerpolation float3 unlit : UNLIT, [[vk::location(3)]] nointerpolation float3 sunlit\n"
         "  : SUNLIT, [[vk::location(4)]] nointerpolation float4 specular : SPECULAR,\n"
         "  [[vk::location(5)]] nointerpolation float3 toSun : TOSUN) : SV_TARGET {\n"
         "  float3 normal = normalize(worldNormal + 0.15f * fbm(toEye));\n"
         "  float lambert = saturate(dot(normal, toSun)); float3 halfway = normalize(toSun + normalize(toEye));\n"
         "  float3 shine = specular.rgb * pow(saturate(dot(normal, halfway)), specular.w) * (lambert > 0.0f ? 1.0f : 0.0f);\n"
         "  return float4(saturate(unlit + sunlit * lambert + shine), 1); }\n"},
        {"a pixel shader of value noise from a permutation table", ShaderStage::Pixel,
         ValueNoisePixelShader().c_str()},
        // Reads the first components of what the vertex shader writes, and a smaller scene block.
        {"a pixel shader of a prefix", ShaderStage::Pixel,
         "[[vk::binding(0, 0)]] cbuffer Scene { float4 sunDirection; };\n"
         "float4 main([[vk::location(4)]] nointerpolation float2 specular : SPECULAR) : SV_TARGET {\n"
         "  return float4(specular, sunDirection.x, 1); }\n"},
    };
    return shaders;
}

}  // namespace testsupport
