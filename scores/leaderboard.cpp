// Start-up of the online board: one fetch from the configured server, or the defaults.
#include "scores/leaderboard.h"

#include <iostream>
#include <stdexcept>
#include <string>

#include "app/game_config.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "scores/leaderboard_load.h"

namespace {

struct LeaderboardSettings {
    bool present = false;
    std::string host;
    std::string hostOrigin;
    std::string accessId;
};

LeaderboardSettings ReadLeaderboardSettings(entt::registry& registry) {
    LeaderboardSettings settings;
    const UTIL::Config* config = registry.ctx().find<UTIL::Config>();
    if (!config || !config->gameConfig) return settings;
    try {
        const auto& section = config->gameConfig->at("OnlineLeaderboard");
        const ini::IniField& host = section.at("host");
        settings.host = host.as<std::string>();
        settings.hostOrigin = host.origin();
        settings.accessId = section.at("accessId").as<std::string>();
        settings.present = true;
    } catch (const std::out_of_range&) { settings.present = false; }
    return settings;
}

}  // namespace

void InitLeaderboard(entt::registry& registry) {
    // Flushed: the fetch below can block start-up for a long while, and the console should
    // say why before it does.
    std::cout << "\n=== Initializing Leaderboard ===" << std::endl;
    const LeaderboardSettings settings = ReadLeaderboardSettings(registry);
    if (!settings.present) {
        // The online board is optional: without its settings the board has no client, the
        // fetch says so, and the game runs on the default scores.
        LoadOnlineScores(registry.ctx().emplace<UI::Leaderboard>());
        return;
    }
    UI::Leaderboard& board =
        registry.ctx().emplace<UI::Leaderboard>(settings.accessId, settings.host, settings.hostOrigin);
    LoadOnlineScores(board);
}
