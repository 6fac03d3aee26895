// Start-up of the online board from the configuration, against the test server.
#include <gtest/gtest.h>

#include <entt/entt.hpp>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "leaderboard_server_process.h"
#include "scores/leaderboard.h"
#include "scores/leaderboard_host.h"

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

const std::string kBanner = "\n=== Initializing Leaderboard ===\n";
const std::string kFailureTail =
    "Error getting scores from API\n"
    "Failed to load from API, initializing with default scores\n"
    "Leaderboard initialized with 10 entries\n"
    "=== Leaderboard Initialization Complete ===\n";

// The resolver reads a leading 0 as the mark of an octal number, so "0...0177.0.0.1" is the
// loopback address at any length: a name as long as one can be that still reaches the test
// server.
std::string LoopbackNameOfLength(std::size_t length) {
    const std::string loopback = "177.0.0.1";
    return std::string(length - loopback.size(), '0') + loopback;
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
    {
        entt::registry registry;
        const std::string host = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
        const std::string output = RunInit(registry, Settings(host, kAccessId));
        EXPECT_EQ(output, "\n=== Initializing Leaderboard ===\nError: Connection (2)\n" + kFailureTail);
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
                      kFailureTail);
        ASSERT_TRUE(registry.ctx().contains<UI::Leaderboard>());
        EXPECT_EQ(registry.ctx().get<UI::Leaderboard>().entries.size(), 10u);
    }
}

// The HTTP library parses an address given as one string by recursion, a level per character,
// which overflowed the stack on a long host; the name alone counts against the limit, never
// the port. Only the case that needs it runs a server: one that outlived a crash of this
// process would hold the test's output open.
TEST(LeaderboardInitTest, AHostLongerThanANameCanBeIsNamedAndLeavesTheDefaults) {
    const std::string tooLong = "Error: [OnlineLeaderboard] host: longer than a host name can be (";
    const std::string badPort = "Error: [OnlineLeaderboard] host: port must be between 1 and 65535";
    const std::string noName = "Error: [OnlineLeaderboard] host: no host name given";
    const std::string slash =
        "Error: [OnlineLeaderboard] host: a host name has no \"/\" (give name or name:port, without http:// or a "
        "path)";
    const std::string digits = "Error: [OnlineLeaderboard] host: port must be digits";
    struct Case {
        std::string name;
        std::string host;
        bool onTheServersPort;  // the test server's port is added to the host
        std::string firstLine;  // after the banner; the scores' first line when the fetch succeeds
    };
    const std::vector<Case> cases = {
        {"15,000 characters", std::string(15000, 'a'), false, tooLong + "15000 characters, at most 253)"},
        {"1,000,000 characters and a port", std::string(1000000, 'a') + ":80", false,
         tooLong + "1000000 characters, at most 253)"},
        {"254 characters", std::string(254, 'a'), false, tooLong + "254 characters, at most 253)"},
        {"254 characters and a port", LoopbackNameOfLength(254), true, tooLong + "254 characters, at most 253)"},
        {"253 characters and a port", LoopbackNameOfLength(253), true, "Score #0 = 900"},
        // Reaches the resolver, which finds no such name.
        {"253 characters", std::string(253, 'a'), false, "Error: Connection (2)"},
        {"a port past the range", "127.0.0.1:65536", false, badPort},
        {"a port of 15,000 digits", "127.0.0.1:" + std::string(15000, '9'), false, badPort},
        {"port 0", "127.0.0.1:0", false, badPort},
        // No name is no server: the library would ask this machine, with the identifier.
        {"an empty host", "", false, noName},
        {"a port without a name", "", true, noName},
        {"empty brackets", "[]", false, noName},
        {"empty brackets and a port", "[]", true, noName},
        // A pasted URL, a path, or a colon with no port after it once went to the resolver, and
        // the line named nothing but the library's error.
        {"a URL of the server", "http://127.0.0.1", true, slash},
        {"a path after the port", "127.0.0.1:8765/api", false, slash},
        {"a colon without a port", "127.0.0.1:", false, digits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LeaderboardServerProcess> server;
        std::string host = c.host;
        if (c.onTheServersPort) {
            LeaderboardServerProcess::Settings settings;
            settings.accessId = kAccessId;
            settings.haveStartScores = true;
            settings.startScores = "900,800,700,600,500,400,300,200,100,50";
            server.emplace(settings);
            ASSERT_TRUE(server->started());
            host += ":" + std::to_string(server->port());
        }
        entt::registry registry;
        const std::string output = RunInit(registry, Settings(host, kAccessId));
        const UI::Leaderboard& board = registry.ctx().get<UI::Leaderboard>();
        ASSERT_EQ(board.entries.size(), 10u);
        if (c.firstLine.rfind("Score #", 0) == 0) {
            EXPECT_EQ(output.rfind(kBanner + c.firstLine + "\n", 0), 0u) << output;
            EXPECT_EQ(board.scores[9], 50);
        } else {
            EXPECT_EQ(output, kBanner + c.firstLine + "\n" + kFailureTail);
            EXPECT_EQ(board.scores[0], 1000);
            EXPECT_EQ(board.scores[9], 100);
        }
        EXPECT_EQ(output.find(kAccessId), std::string::npos);
        if (server && c.firstLine.rfind("Score #", 0) != 0) {
            EXPECT_TRUE(server->RequestTargets().empty()) << "a host the client cannot take sends nothing";
        }
    }
}

TEST(LeaderboardInitTest, TheHostSettingSplitsIntoNameAndPort) {
    struct Case {
        std::string host, name;
        int port;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"example.org", "example.org", 80, true},
        {"localhost:8765", "localhost", 8765, true},
        {"127.0.0.1:8765", "127.0.0.1", 8765, true},
        {"[::1]:8765", "::1", 8765, true},
        {"[::1]", "::1", 80, true},
        // More than one colon without brackets: the address itself, whose last group is no port.
        {"::1", "::1", 80, true},
        {"fe80::1", "fe80::1", 80, true},
        {"fe80::1:8765", "fe80::1:8765", 80, true},
        {":8765", "", 8765, false},
        {"", "", 80, false},
        {"[]", "", 80, false},
        {"[]:8765", "", 8765, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const ServerAddress address = SplitHostSetting(c.host);
        EXPECT_EQ(address.name, c.name);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.problem.empty(), c.usable) << address.problem;
    }
}

// A URL, a path or a port that is not digits is no host the client can take, however the rest
// of it splits: the problem names why.
TEST(LeaderboardInitTest, AHostThatIsNoNameAndPortSaysWhy) {
    const std::string slash = "a host name has no \"/\" (give name or name:port, without http:// or a path)";
    const std::string digits = "port must be digits";
    const std::string brackets = "an IPv6 address is written [address] or [address]:port";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:8765", slash},
        {"http://127.0.0.1", slash},
        {"http://[::1]:8765/", slash},
        {"127.0.0.1:8765/api", slash},
        {"example.org/api", slash},
        {"127.0.0.1:", digits},
        {"example.org:http", digits},
        {"127.0.0.1:87 65", digits},
        {"[::1]:", digits},
        {"[::1]:x", digits},
        {"[::1", brackets},
        {"[::1]8765", brackets},
    };
    for (const auto& [host, problem] : cases) {
        SCOPED_TRACE(host);
        EXPECT_EQ(SplitHostSetting(host).problem, problem);
    }
}
