#pragma once
// The JSON level file and the load that fills the level store from it.

#include <string>

#include "GW/GLog.h"
#include "components/DRAW.h"
#include "level/level_json.h"

// Reads the level file into table; false when it is missing or malformed.
bool ReadLevelFile(const std::string& levelFile, LevelFileModelTable& table, GW::SYSTEM::GLog log);

// Empties store and fills it from the level file and the model folder; false when the level
// file could not be read (the store is then left empty).
bool LoadLevel(CPULevelData& store, const std::string& levelFile, const std::string& modelPath, GW::SYSTEM::GLog log);
