// The online leaderboard client against the test server running as its own process.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "components/UI.h"
#include "leaderboard_server_process.h"
#include "scores/leaderboard_load.h"

namespace {

// Recognisable, so any leak into the console shows up in a plain search.
const std::string kAccessId = "c0ffee00-1234-4abc-9def-0123456789ab";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& output, const std::string& line) {
    const std::vector<std::string> lines = Lines(output);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

LeaderboardServerProcess::Settings ServerWith(const std::string& scores,
                                              const std::string& mode = "ok") {
    LeaderboardServerProcess::Settings settings;
    settings.accessId = kAccessId;
    settings.haveStartScores = true;
    settings.startScores = scores;
    settings.mode = mode;
    return settings;
}

std::vector<int32_t> ScoresOf(const UI::Leaderboard& board) {
    return std::vector<int32_t>(std::begin(board.scores), std::end(board.scores));
}

const std::vector<int32_t> kDefaultScores = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// Loads the board from host and returns what it printed.
std::string LoadBoard(UI::Leaderboard& board) {
    testing::internal::CaptureStdout();
    LoadOnlineScores(board);
    return testing::internal::GetCapturedStdout();
}

void ExpectDefaultBoard(const UI::Leaderboard& board, const std::string& output) {
    EXPECT_EQ(ScoresOf(board), kDefaultScores);
    ASSERT_EQ(board.entries.size(), 10u);
    EXPECT_EQ(board.entries[0].name, "Score 1");
    EXPECT_EQ(board.entries[9].score, 100);
    EXPECT_TRUE(HasLine(output, "Error getting scores from API")) << output;
    EXPECT_TRUE(HasLine(output, "Failed to load from API, initializing with default scores"))
        << output;
    EXPECT_TRUE(HasLine(output, "Leaderboard initialized with 10 entries")) << output;
    EXPECT_TRUE(HasLine(output, "=== Leaderboard Initialization Complete ===")) << output;
    EXPECT_EQ(output.find("Score #"), std::string::npos) << output;
    EXPECT_EQ(output.find(kAccessId), std::string::npos) << output;
}

}  // namespace

TEST(LeaderboardApiTest, FetchOfAShortListFillsTenScoresAndRows) {
    LeaderboardServerProcess server(ServerWith("5,4,3"));
    ASSERT_TRUE(server.started());
    UI::Leaderboard board(kAccessId, server.host());

    const std::string output = LoadBoard(board);

    EXPECT_EQ(ScoresOf(board), (std::vector<int32_t>{5, 4, 3, 0, 0, 0, 0, 0, 0, 0}));
    const std::vector<int32_t> expected = ScoresOf(board);
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(HasLine(output, "Score #" + std::to_string(i) + " = " +
                                        std::to_string(expected[i])))
            << output;
    }
    ASSERT_EQ(board.entries.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(board.entries[i].name, "Score " + std::to_string(i + 1));
        EXPECT_EQ(board.entries[i].score, expected[i]);
        EXPECT_EQ(board.entries[i].virusesCleared, 0);
    }
    EXPECT_EQ(Lines(output),
              (std::vector<std::string>{"Score #0 = 5", "Score #1 = 4", "Score #2 = 3",
                                        "Score #3 = 0", "Score #4 = 0", "Score #5 = 0",
                                        "Score #6 = 0", "Score #7 = 0", "Score #8 = 0",
                                        "Score #9 = 0", "Successfully loaded 10 scores from API",
                                        "Leaderboard initialized with 10 entries",
                                        "=== Leaderboard Initialization Complete ==="}));
    EXPECT_EQ(output.find(kAccessId), std::string::npos);
    // The identifier travels only as the query value, and the request path is the fixed one.
    EXPECT_EQ(server.RequestTargets(), (std::vector<std::string>{"/sb/api.php?uuid=<id>"}));
    EXPECT_EQ(server.Stop(), 0);
}

TEST(LeaderboardApiTest, FetchTakesTheFirstStringOfAnArray) {
    LeaderboardServerProcess server(ServerWith("50,40", "array"));
    ASSERT_TRUE(server.started());
    UI::Leaderboard board(kAccessId, server.host());
    const std::string output = LoadBoard(board);
    EXPECT_EQ(ScoresOf(board), (std::vector<int32_t>{50, 40, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(HasLine(output, "Successfully loaded 10 scores from API")) << output;
}

TEST(LeaderboardApiTest, SaveSendsTheTenScoresAndTheServerStoresThem) {
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    const int32_t scores[10] = {1000, 900, 800, 700, 600, 500, 400, 300, 200, -5};

    testing::internal::CaptureStdout();
    const bool saved = api.SaveScores(scores);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_TRUE(saved) << output;
    EXPECT_EQ(output, "Scores saved\n");
    EXPECT_EQ(server.StoredScores(), "1000,900,800,700,600,500,400,300,200,-5");
    // cpp-httplib's path encoding sends the separators as %2C; "-" travels unchanged.
    EXPECT_EQ(server.RequestTargets(),
              (std::vector<std::string>{"/sb/api.php?uuid=<id>&scores=1000%2C900%2C800%2C700%2C"
                                        "600%2C500%2C400%2C300%2C200%2C-5"}));

    // What was saved is what the next fetch returns.
    int32_t fetched[10] = {};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.FetchScores(fetched));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<int32_t>(fetched, fetched + 10),
              std::vector<int32_t>(scores, scores + 10));
}

TEST(LeaderboardApiTest, FailedSaveReportsTheStatusAndReturnsFalse) {
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1", "status-500"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "Error: server answered HTTP status 500\n");
    EXPECT_EQ(server.StoredScores(), "1,1,1,1,1,1,1,1,1,1");

    UI::LeaderboardApi down(kAccessId, "127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(down.SaveScores(scores));
    const std::string downOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(downOutput, "Error: Connection (2)\n");
}

TEST(LeaderboardApiTest, SaveReplyIsPrintedWithoutControlCharactersAndCut) {
    LeaderboardServerProcess server(ServerWith("1,1,1,1,1,1,1,1,1,1", "hostile-save"));
    ASSERT_TRUE(server.started());
    UI::LeaderboardApi api(kAccessId, server.host());
    const int32_t scores[10] = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_FALSE(output.empty());
    EXPECT_EQ(output.back(), '\n');
    const std::string line = output.substr(0, output.size() - 1);
    EXPECT_EQ(line.find_first_of("\x1b\r\n\x07"), std::string::npos) << line;
    EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos) << line;
    EXPECT_EQ(line.find(kAccessId), std::string::npos) << line;
    EXPECT_NE(line.find("Saved"), std::string::npos) << line;
    EXPECT_NE(line.find("for *** \xC3\xA9 "), std::string::npos) << line;
    EXPECT_LE(line.size(), 203u);
    // Cut whole: it ends in "..." right after a complete two-byte letter.
    ASSERT_GE(line.size(), 5u);
    EXPECT_EQ(line.substr(line.size() - 5), "\xC3\xA9...");
}

TEST(LeaderboardApiTest, ServerDownGivesTheErrorLineAndTheDefaultScores) {
    UI::Leaderboard board(kAccessId, "127.0.0.1:" + std::to_string(ClosedLoopbackPort()));
    const std::string output = LoadBoard(board);
    EXPECT_EQ(Lines(output).front(), "Error: Connection (2)");
    ExpectDefaultBoard(board, output);
}

// Every reply that is not a 200 carrying the expected JSON is a failed fetch.
TEST(LeaderboardApiTest, BadRepliesFailTheFetchAndLeaveTheDefaultScores) {
    struct Case {
        std::string mode;
        std::string errorLine;  // empty: no "Error: " line at all
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not-json", ""},
        {"no-scores", ""},
        {"scores-number", ""},
        {"empty-array", ""},
        {"non-string-first", ""},
        {"status-404", "Error: server answered HTTP status 404"},
        {"status-500", "Error: server answered HTTP status 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LeaderboardServerProcess server(ServerWith("9,8,7,6,5,4,3,2,1,0", c.mode));
        ASSERT_TRUE(server.started());
        UI::Leaderboard board(kAccessId, server.host());
        const std::string output = LoadBoard(board);
        if (c.errorLine.empty()) {
            EXPECT_EQ(output.find("Error: "), std::string::npos) << output;
        } else {
            EXPECT_EQ(Lines(output).front(), c.errorLine);
        }
        ExpectDefaultBoard(board, output);
        EXPECT_EQ(server.Stop(), 0);
    }
}

TEST(LeaderboardApiTest, WrongIdentifierIsRefusedWithoutShowingEither) {
    LeaderboardServerProcess server(ServerWith("9,8,7,6,5,4,3,2,1,0"));
    ASSERT_TRUE(server.started());
    const std::string otherId = "deadbeef-0000-4000-8000-000000000000";
    UI::Leaderboard board(otherId, server.host());
    const std::string output = LoadBoard(board);
    EXPECT_EQ(Lines(output).front(), "Error: server answered HTTP status 403");
    ExpectDefaultBoard(board, output);
    EXPECT_EQ(output.find(otherId), std::string::npos);
}
