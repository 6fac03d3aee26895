/*
 * Reads the JSON level file into a model table, then imports the H2B files it names into the level
 * store, logging each stage.
 */
#include "level/level_file.h"

#include <vector>

#include "GW/GFile.h"
#include "level/h2b_reader.h"

namespace {

bool ReadWholeLevelFile(const std::string& levelFile, std::vector<char>& text, GW::SYSTEM::GLog& log) {
    GW::SYSTEM::GFile file;
    file.Init();
    if (file.OpenForBinaryRead(levelFile.c_str()) != GW::GReturn::SUCCESS) {
        log.WriteCategorized("ERROR", ("Game level not found: " + levelFile).c_str());
        return false;
    }
    unsigned int size = 0;
    file.QueryFileSize(levelFile.c_str(), size);
    // One zero byte more than the file, so the text always ends inside the buffer.
    text.assign(size_t{size} + 1, 0);
    file.ReadBytes(text.data(), size);
    return true;
}

}  // namespace

bool ReadLevelFile(const std::string& levelFile, LevelFileModelTable& table, GW::SYSTEM::GLog log) {
    log.WriteCategorized("MESSAGE", "Begin Reading Game Level Text File.");

    std::vector<char> bytes;
    if (!ReadWholeLevelFile(levelFile, bytes, log)) return false;
    // ParseLevelJson stops at the first zero byte, and the extra byte added above guarantees there
    // is one.
    if (!ParseLevelJson(bytes, table, log)) return false;

    log.WriteCategorized("MESSAGE", "Game Level File Reading Complete.");
    return true;
}

bool LoadLevel(CPULevelData& store, const std::string& levelFile, const std::string& modelPath, GW::SYSTEM::GLog log) {
    log.WriteCategorized("EVENT", "LOADING GAME LEVEL [DATA ORIENTED]");
    // The store is emptied before the read, so a failed load leaves no data from an earlier level.
    store = CPULevelData{};

    LevelFileModelTable table;
    if (!ReadLevelFile(levelFile, table, log)) {
        log.WriteCategorized("ERROR", "Fatal error reading game level, aborting level load.");
        return false;
    }
    // Runs even when some H2B files fail; those models are only logged as missing.
    ImportH2BFiles(store, modelPath, table, log);
    log.WriteCategorized("EVENT", "GAME LEVEL WAS LOADED TO CPU [DATA ORIENTED]");
    return true;
}
