// Start-up of the online board from the configuration, against the test server.
#include <gtest/gtest.h>

#include <entt/entt.hpp>
#include <string>

#include "app/game_config.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "leaderboard_server_process.h"
#include "scores/leaderboard.h"

namespace {

const std::string kAccessId = "5ca1ab1e-7777-4bad-b0a7-0ddba11c0de5";

std::string RunInit(entt::registry& registry, const std::string& iniText) {
    registry.ctx().emplace<UTIL::Config>(UTIL::Config{GameConfig::FromText(iniText)});
    testing::internal::CaptureStdout();
    InitLeaderboard(registry);
    return testing::internal::GetCapturedStdout();
}

std::string Settings(const std::string& host, const std::string& id) {
    return "[OnlineLeaderboard]\nhost=" + host + "\naccessId=" + id + "\n";
}

}  // namespace

TEST(LeaderboardInitTest, FetchesFromTheConfiguredServer) {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    settings.haveStartScores = true;
    settings.startScores = "900,800,700,600,500,400,300,200,100,50";
    LeaderboardServerProcess server(settings);
    ASSERT_TRUE(server.started());

    entt::registry registry;
    const std::string output = RunInit(registry, Settings(server.host(), kAccessId));

    EXPECT_EQ(output.rfind("\n=== Initializing Leaderboard ===\nScore #0 = 900\n", 0), 0u) << output;
    EXPECT_NE(output.find("Score #9 = 50\nSuccessfully loaded 10 scores from API\n"
                          "Leaderboard initialized with 10 entries\n"
                          "=== Leaderboard Initialization Complete ===\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find(kAccessId), std::string::npos);

    const UI::Leaderboard* board = registry.ctx().find<UI::Leaderboard>();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->accessId, kAccessId);
    EXPECT_EQ(board->api.accessId, kAccessId);
    EXPECT_EQ(board->scores[9], 50);
    ASSERT_EQ(board->entries.size(), 10u);
    EXPECT_EQ(board->entries[0].name, "Score 1");
}

TEST(LeaderboardInitTest, UnreachableOrMissingServerLeavesTheDefaultsAndGoesOn) {
    const std::string failureTail =
        "Error getting scores from API\n"
        "Failed to load from API, initializing with default scores\n"
        "Leaderboard initialized with 10 entries\n"
        "=== Leaderboard Initialization Complete ===\n";
    {
        entt::registry registry;
        const std::string host = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
        const std::string output = RunInit(registry, Settings(host, kAccessId));
        EXPECT_EQ(output, "\n=== Initializing Leaderboard ===\nError: Connection (2)\n" + failureTail);
        ASSERT_TRUE(registry.ctx().contains<UI::Leaderboard>());
        EXPECT_EQ(registry.ctx().get<UI::Leaderboard>().scores[0], 1000);
        EXPECT_EQ(registry.ctx().get<UI::Leaderboard>().scores[9], 100);
    }
    {
        entt::registry registry;
        const std::string output = RunInit(registry, "[Grid]\nrows=16\n");
        EXPECT_EQ(output,
                  "\n=== Initializing Leaderboard ===\n"
                  "Error: no leaderboard server set ([OnlineLeaderboard] host and "
                  "accessId)\n" +
                      failureTail);
        ASSERT_TRUE(registry.ctx().contains<UI::Leaderboard>());
        EXPECT_EQ(registry.ctx().get<UI::Leaderboard>().entries.size(), 10u);
    }
}
