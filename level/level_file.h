#pragma once
// The JSON level file: models keyed by H2B file name with their instances, and the load that
// fills the level store from it.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "GW/GLog.h"
#include "components/DRAW.h"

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

// Reads the level file into table; false when it is missing or malformed.
bool ReadLevelFile(const std::string& levelFile, LevelFileModelTable& table, GW::SYSTEM::GLog log);

// Empties store and fills it from the level file and the model folder; false when the level
// file could not be read (the store is then left empty).
bool LoadLevel(CPULevelData& store, const std::string& levelFile, const std::string& modelPath,
               GW::SYSTEM::GLog log);
