// The JSON level file: any bytes are read or refused, and every model read has as many
// instance names as matrices, under the key its first instance's name gives.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "level/level_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<char> bytes(data, data + size);
    LevelFileModelTable table;
    // A log that was never opened drops its lines.
    if (!ParseLevelJson(bytes, table, GW::SYSTEM::GLog{})) return 0;
    for (const auto& [key, model] : table) {
        FUZZ_CHECK(!model.instanceNames.empty());
        FUZZ_CHECK(model.instanceNames.size() == model.instanceTransforms.size());
        for (const auto& name : model.instanceNames) FUZZ_CHECK(MakeH2BKey(name) == key);
    }
    return 0;
}
