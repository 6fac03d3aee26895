/*
 * Reads game settings from the configuration held in the registry context. Each reader finds
 * UTIL::Config afresh and looks up the section and key with at(), so a missing part throws.
 * ReadCellSizeOrDefault turns any read failure into 2.0.
 */
#include "game/game_settings.h"

#include <exception>
#include <stdexcept>

#include "app/game_config.h"
#include "components/UTIL.h"

namespace {

GameConfig& RequireConfig(entt::registry& registry) {
    auto* config = registry.ctx().find<UTIL::Config>();
    // A missing Config and one with no gameConfig both throw std::out_of_range, the same type at()
    // throws for a missing section or key.
    if (config == nullptr || !config->gameConfig) throw std::out_of_range("no configuration loaded");
    return *config->gameConfig;
}

}  // namespace

bool HasConfig(entt::registry& registry) {
    auto* config = registry.ctx().find<UTIL::Config>();
    return config != nullptr && config->gameConfig != nullptr;
}

int32_t ReadConfigInt(entt::registry& registry, const std::string& section, const std::string& key) {
    return RequireConfig(registry).at(section).at(key).as<int>();
}

int32_t ReadConfigIntInRange(entt::registry& registry, const std::string& section, const std::string& key,
                             int32_t minimum, int32_t maximum) {
    return ini::ParseIniIntInRange(RequireConfig(registry).at(section).at(key), minimum, maximum);
}

float ReadConfigFloat(entt::registry& registry, const std::string& section, const std::string& key) {
    return RequireConfig(registry).at(section).at(key).as<float>();
}

float ReadCellSizeOrDefault(entt::registry& registry) {
    try {
        // Any std::exception from this read gives 2.0, including unparsable text.
        return ReadConfigFloat(registry, "Grid", "cellSize");
    } catch (const std::exception&) { return 2.0f; }
}
