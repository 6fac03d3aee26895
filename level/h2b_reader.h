#pragma once
// The import of every model's H2B file into the level store.

#include <string>

#include "GW/GLog.h"
#include "components/DRAW.h"
#include "level/h2b_parser.h"
#include "level/level_file.h"

// Imports the file of every model of table, in key order, into store; unreadable files are
// logged and skipped.
void ImportH2BFiles(CPULevelData& store, const std::string& modelPath, const LevelFileModelTable& table,
                    GW::SYSTEM::GLog log);
