#pragma once
// Reader of one H2B mesh file: the file's bytes into the reader's arrays. Plain bytes in,
// records out, so it builds and runs on its own.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "components/H2B.h"

// The reader's state for one file; the name pointers lead into internedStrings, which the next
// parse empties.
struct H2BReader {
    std::set<std::string> internedStrings;
    std::array<uint8_t, 4> version{};
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t materialCount = 0;
    uint32_t meshCount = 0;
    std::vector<H2B::VERTEX> vertices;
    std::vector<uint32_t> indices;
    std::vector<H2B::MATERIAL> materials;
    std::vector<H2B::BATCH> batches;
    std::vector<H2B::MESH> meshes;
};

// Whether the four version bytes name a format this reader understands.
bool IsAcceptedH2BVersion(const std::array<uint8_t, 4>& version);

// Reads a whole file's bytes into reader (reset first); false when they hold another version,
// end early, or draw outside their own arrays.
bool ParseH2BBytes(H2BReader& reader, const std::vector<char>& bytes);

// Reads one file into reader; false when it cannot be opened or its bytes are refused.
bool ParseH2BFile(H2BReader& reader, const std::string& path);
