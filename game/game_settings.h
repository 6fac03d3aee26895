#pragma once
// The game rules' reads of the configuration. Every reader looks its key up afresh, so a
// changed setting takes effect at the next read.

#include <cstdint>
#include <string>

#include <entt/entt.hpp>

// The integer of section/key; throws (std::out_of_range for a missing configuration, section
// or key, std::invalid_argument for text that is not an integer) like every required key.
int32_t ReadConfigInt(entt::registry& registry, const std::string& section, const std::string& key);

// The integer of section/key when it lies within [minimum, maximum]; a value outside throws
// std::out_of_range naming the file, section, key and text (ini::ParseIniIntInRange).
int32_t ReadConfigIntInRange(entt::registry& registry, const std::string& section, const std::string& key,
                             int32_t minimum, int32_t maximum);

// The float of section/key; throws like ReadConfigInt.
float ReadConfigFloat(entt::registry& registry, const std::string& section, const std::string& key);

// True when the registry holds a configuration at all.
bool HasConfig(entt::registry& registry);

// The world size of one cell, 2.0 when there is no configuration or the key cannot be read.
float ReadCellSizeOrDefault(entt::registry& registry);
