#pragma once
// Reader of H2B mesh files and their import into the level store.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GW/GLog.h"
#include "components/DRAW.h"
#include "components/H2B.h"
#include "level/level_file.h"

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

// Reads one file into reader; false when it cannot be opened, has another version, ends early,
// or draws outside its own arrays.
bool ParseH2BFile(H2BReader& reader, const std::string& path);

// Imports the file of every model of table, in key order, into store; unreadable files are
// logged and skipped.
void ImportH2BFiles(CPULevelData& store, const std::string& modelPath,
                    const LevelFileModelTable& table, GW::SYSTEM::GLog log);
