#pragma once
// The game rules' reads of the INI configuration held in the UTIL::Config context variable.
// A missing key or a malformed value raises the reader's error, which ends the program as a
// configuration error; only the readers with a fallback catch it.
#include <cstdint>
#include <string>

#include <entt/entt.hpp>

int32_t ReadConfigInt(entt::registry& registry, const std::string& section, const std::string& key);
float ReadConfigFloat(entt::registry& registry, const std::string& section, const std::string& key);
std::string ReadConfigText(entt::registry& registry, const std::string& section, const std::string& key);

// The float of the key, or `fallback` when there is no configuration or the key cannot be
// read or converted.
float ReadConfigFloatOr(entt::registry& registry, const std::string& section, const std::string& key,
                        float fallback);
