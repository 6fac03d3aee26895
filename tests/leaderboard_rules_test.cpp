// Reading a fetch reply, joining scores for a save, and placing a score among the rows.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "components/UI.h"

namespace {

// Every slot starts at -1, so a rejected body shows whether ParseScores wrote anything; when ok is
// given, it gets the call's return value.
std::vector<int32_t> Parsed(const std::string& body, bool* ok = nullptr) {
    UI::LeaderboardApi api;
    int32_t scores[10];
    for (int32_t& score : scores) score = -1;  // shows what a failed parse left untouched
    const bool result = api.ParseScores(body, scores);
    if (ok) *ok = result;
    return std::vector<int32_t>(scores, scores + 10);
}

// Every row has the name "AAA" and no viruses; Qualifies and RankOf look only at the scores.
UI::Leaderboard BoardOf(const std::vector<int32_t>& rowScores) {
    UI::Leaderboard board;
    for (int32_t score : rowScores) board.entries.push_back({"AAA", score, 0});
    return board;
}

// These are the ten scores a board falls back to after a failed fetch, 1000 down to 100 in steps
// of 100.
const std::vector<int32_t> kDefaultRows = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

}  // namespace

TEST(LeaderboardParseTest, ReadsTheScoreTextOfAReply) {
    struct Case {
        std::string body;
        std::vector<int32_t> scores;
    };
    // Accepted replies are objects whose "scores" is a string, or an array whose first item is a
    // string. Each comma-separated piece is read by its leading number, with any sign kept and
    // trailing text ignored. Slots past the text become 0, pieces past ten are dropped, and values
    // beyond 32 bits are clamped to INT32_MIN and INT32_MAX.
    const std::vector<Case> cases = {
        {R"({"scores":"5,4,3"})", {5, 4, 3, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":["50,40"]})", {50, 40, 0, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":"1, 2,  3"})", {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":"10pts,9 points,8"})", {10, 9, 8, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":"-5,+6,7"})", {-5, 6, 7, 0, 0, 0, 0, 0, 0, 0}},
        // A text that cannot start a number ends the reading: it and all after it are 0.
        {R"({"scores":"9,x,7"})", {9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":""})", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":"1,2,3,4,5,6,7,8,9,10,11,12"})", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {R"({"scores":"99999999999,-99999999999"})", {INT32_MAX, INT32_MIN, 0, 0, 0, 0, 0, 0, 0, 0}},
        {R"({"scores":["3,2","ignored"],"other":1})", {3, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // An accepted body has to return true as well as fill the slots.
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Parsed(c.body, &ok), c.scores) << c.body;
        EXPECT_TRUE(ok) << c.body;
    }
}

TEST(LeaderboardParseTest, RejectsOtherBodiesAndLeavesTheScores) {
    // Rejected cases: a body that is not an object, no "scores" key, scores of the wrong type, an
    // empty array, an array whose first item is a number, and JSON cut short.
    const std::vector<std::string> bodies = {
        "",
        "not json",
        "[\"1,2\"]",
        "\"1,2\"",
        R"({"points":"1,2"})",
        R"({"scores":12})",
        R"({"scores":[]})",
        R"({"scores":[5,"4"]})",
        R"({"scores":null})",
        R"({"scores":{"a":"1"}})",
        R"({"scores":"1,2")",
    };
    for (const std::string& body : bodies) {
        bool ok = true;
        // After a rejection, all ten slots must still hold the -1 put there by Parsed.
        EXPECT_EQ(Parsed(body, &ok), std::vector<int32_t>(10, -1)) << body;
        EXPECT_FALSE(ok) << body;
    }
}

TEST(LeaderboardJoinTest, JoinsTenScoresWithCommasAndSigns) {
    UI::LeaderboardApi api;
    const int32_t defaults[10] = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    // The output has no spaces and no trailing comma.
    EXPECT_EQ(api.JoinScores(defaults), "1000,900,800,700,600,500,400,300,200,100");
    // INT32_MIN and INT32_MAX check that the extreme values keep their sign and digits.
    const int32_t mixed[10] = {0, -1, INT32_MIN, INT32_MAX, 5, 0, 0, 0, 0, -40};
    EXPECT_EQ(api.JoinScores(mixed), "0,-1,-2147483648,2147483647,5,0,0,0,0,-40");
}

TEST(LeaderboardRulesTest, QualifiesNeedsMoreThanTheLastOfTenRows) {
    const UI::Leaderboard full = BoardOf(kDefaultRows);
    // On a full board a score must be strictly above the tenth row: 100 ties the last row and
    // stays out, while 101 gets in.
    EXPECT_FALSE(full.Qualifies(100));
    EXPECT_TRUE(full.Qualifies(101));
    EXPECT_FALSE(full.Qualifies(-5));
    // With room left every score gets in.
    EXPECT_TRUE(BoardOf({1000, 900, 800, 700, 600, 500, 400, 300, 200}).Qualifies(0));
    // An empty board takes any score, even INT32_MIN.
    EXPECT_TRUE(BoardOf({}).Qualifies(INT32_MIN));
}

TEST(LeaderboardRulesTest, RankOfCountsTheRowsAtOrAboveTheScore) {
    const UI::Leaderboard full = BoardOf(kDefaultRows);
    // The rank is one more than the number of rows scoring at or above the score: 550 sits below
    // 1000, 900, 800, 700 and 600, which gives 6.
    EXPECT_EQ(full.RankOf(550), 6);
    // On a full board, a score that does not qualify (a tie with the last row included) ranks 0.
    EXPECT_EQ(full.RankOf(100), 0);
    EXPECT_EQ(full.RankOf(50), 0);
    EXPECT_EQ(full.RankOf(2000), 1);
    EXPECT_EQ(full.RankOf(1000), 2);  // a tie ranks behind the row it ties
    const UI::Leaderboard nine = BoardOf({1000, 900, 800, 700, 600, 500, 400, 300, 200});
    // Nine rows leave room, so 50 and a tie at 200 both rank 10: nine rows at or above, plus one.
    EXPECT_EQ(nine.RankOf(50), 10);
    EXPECT_EQ(nine.RankOf(200), 10);
    EXPECT_EQ(BoardOf({}).RankOf(0), 1);
}

TEST(LeaderboardRulesTest, RebuildEntriesMakesTenNumberedRowsFromTheScores) {
    // The three rows already there must be thrown away; the rebuild works only from scores.
    UI::Leaderboard board = BoardOf({1, 2, 3});
    // The scores run from 100 down to 91.
    for (int i = 0; i < 10; ++i) board.scores[i] = 100 - i;
    board.RebuildEntries();
    ASSERT_EQ(board.entries.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(board.entries[i].name, "Score " + std::to_string(i + 1));
        EXPECT_EQ(board.entries[i].score, 100 - i);
        EXPECT_EQ(board.entries[i].virusesCleared, 0);
    }
    // A default-constructed entry gives the fallback values checked below.
    const UI::LeaderboardEntry fresh;
    EXPECT_EQ(fresh.name, "AAA");
    EXPECT_EQ(fresh.score, 0);
    EXPECT_EQ(fresh.virusesCleared, 0);
}

// A default board has no host and no accessId, so fetch and save both return false and print the
// same error line.
TEST(LeaderboardRulesTest, BoardWithoutAServerFallsBackToTheDefaults) {
    UI::Leaderboard board;
    int32_t scores[10] = {};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(board.api.FetchScores(scores));
    EXPECT_FALSE(board.api.SaveScores(scores));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output,
              "Error: no leaderboard server set ([OnlineLeaderboard] host and accessId)\n"
              "Error: no leaderboard server set ([OnlineLeaderboard] host and accessId)\n");
}
