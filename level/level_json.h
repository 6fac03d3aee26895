#pragma once
// The JSON level file's text read into models keyed by H2B file name, with their instances.
// Text in, table out, so it builds and runs on its own.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "GW/GLog.h"

// What the level file says about one model: the first instance's box and flags, and every
// instance's name and matrix in file order.
struct LevelFileModel {
    std::array<std::array<float, 3>, 8> bounds{};
    bool staticCollidable = false;
    bool hasGameType = false;
    std::vector<std::string> instanceNames;
    std::vector<std::array<float, 16>> instanceTransforms;
};

// Ordered by byte-wise key comparison, which fixes the order in which models are imported.
using LevelFileModelTable = std::map<std::string, LevelFileModel>;

// The H2B file name of a level entity: its name up to the last "." followed by ".h2b".
std::string MakeH2BKey(const std::string& entityName);

// Reads the level file's bytes (the JSON text ends at the first zero byte, if any) into
// table; false when they are malformed.
bool ParseLevelJson(const std::vector<char>& bytes, LevelFileModelTable& table, GW::SYSTEM::GLog log);
