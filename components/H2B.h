#pragma once
// Records of the H2B mesh file format. The vertex and material layouts are shared byte for byte
// by the file, the level store, the GPU vertex buffer and the instance records the shaders read,
// so their sizes are pinned below.

#include <cstdint>

namespace H2B {

// ---- Level and model data ----
struct VECTOR {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct VERTEX {
    VECTOR position;
    VECTOR uvw;
    VECTOR normal;
};

struct ATTRIBUTES {
    VECTOR diffuse;
    float dissolve = 0.0f;
    VECTOR specular;
    float specularExponent = 0.0f;
    VECTOR ambient;
    float sharpness = 0.0f;
    VECTOR transmissionFilter;
    float opticalDensity = 0.0f;
    VECTOR emissive;
    uint32_t illuminationModel = 0;
};

// The ten strings that follow a material block in the file; null for an empty string.
constexpr int kMaterialNameCount = 10;

struct MATERIAL {
    ATTRIBUTES attributes;
    const char* names[kMaterialNameCount] = {};
};

// A range of a model's indices.
struct BATCH {
    uint32_t indexCount = 0;
    uint32_t indexOffset = 0;
};

struct MESH {
    const char* name = nullptr;
    BATCH drawInfo;
    uint32_t materialIndex = 0;
};

static_assert(sizeof(VERTEX) == 36, "H2B vertices are 36 bytes in the file and on the GPU");
static_assert(sizeof(ATTRIBUTES) == 80, "H2B material blocks are 80 bytes in the file and on the GPU");
static_assert(sizeof(BATCH) == 8, "H2B batches are two 32-bit words");

}  // namespace H2B
