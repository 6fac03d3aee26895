// Recording a finished game in the local table: once per game, in score order, and only
// reported as new when the file was really written.
#include <gtest/gtest.h>

#include <filesystem>

#include <entt/entt.hpp>

#include "components/GAME.h"
#include "scores/high_scores.h"
#include "temporary_work_dir.h"

namespace {

// Row i has score lowest + (9 - i) * 100, so with 500 the rows R0 to R9 run from 1400 down to 500,
// highest first.
std::string TenRows(int lowest) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "R" + std::to_string(i) + "|" + std::to_string(lowest + (9 - i) * 100) + "|1|2|2025-01-31\n";
    }
    return text;
}

// Each call creates a new entity that holds a Score with the given score and virus count.
void AddScore(entt::registry& registry, int32_t score, int32_t viruses) {
    registry.emplace<GAME::Score>(registry.create(), GAME::Score{score, viruses});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// The "not found" line is printed twice because the file is looked up twice, once to check whether
// the score qualifies and once before saving. The row reads initials, score, level, viruses and
// date; with no LevelProgress in the context, the level is written as 1.
TEST(HighScoreRecord, FirstGameWithoutAFileCreatesOnePlaceholderRow) {
    TemporaryWorkDir dir;
    entt::registry registry;
    AddScore(registry, 0, 0);
    testing::internal::CaptureStdout();
    RecordHighScore(registry);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[HighScore] No existing high score file found\n"
              "[HighScore] No existing high score file found\n"
              "[HighScore] Saved 1 high scores\n"
              "[HighScore] NEW HIGH SCORE! Score: 0 Level: 1 (Awaiting initials)\n");
    EXPECT_EQ(TemporaryWorkDir::ReadFile("highscores.dat"), "PLR|0|1|0|" + CurrentLocalDate() + "\n");
    const auto& decision = registry.ctx().get<GAME::LocalHighScoreDecision>();
    EXPECT_TRUE(decision.qualifies);
    EXPECT_TRUE(decision.recorded);
}

// The score is 300, level 3 and 4 viruses, which is what the row PLR|300|3|4 written later shows.
TEST(HighScoreRecord, OneGameIsRecordedOnceHoweverOftenItIsAsked) {
    TemporaryWorkDir dir;
    entt::registry registry;
    AddScore(registry, 300, 4);
    registry.ctx().emplace<GAME::LevelProgress>().currentLevel = 3;
    testing::internal::CaptureStdout();
    RecordHighScore(registry);  // the tick at game over
    RecordHighScore(registry);  // the game-over screen
    // The decision kept in the context stops the second call from writing a second row for the
    // same game.
    EXPECT_EQ(Lines(TemporaryWorkDir::ReadFile("highscores.dat")).size(), 1u);

    // Only after the decision is forgotten can the same registry record again; the two rows tie at
    // 300.
    ForgetLocalHighScoreDecision(registry);  // a new game
    RecordHighScore(registry);
    // The output is taken only to end the capture.
    testing::internal::GetCapturedStdout();
    const auto lines = Lines(TemporaryWorkDir::ReadFile("highscores.dat"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 11), "PLR|300|3|4");
}

TEST(HighScoreRecord, FullTableTakesOnlyAStrictlyHigherScoreInItsPlace) {
    struct Case {
        int32_t score;
        bool recorded;
        size_t rowOfNewEntry;  // index in the file when recorded
    };
    // 500 ties the lowest row and is turned away, leaving the file unchanged. 550 beats only R9
    // (500) and replaces it at row 9. 700 ties R7, goes after it at row 8, and pushes R8 to row 9.
    // 5000 goes to row 0; R9 drops out whenever the score is recorded.
    for (const Case c : {Case{500, false, 0}, Case{550, true, 9}, Case{700, true, 8}, Case{5000, true, 0}}) {
        TemporaryWorkDir dir;
        TemporaryWorkDir::WriteFile("highscores.dat", TenRows(500));  // 1400 down to 500
        entt::registry registry;
        AddScore(registry, c.score, 1);
        testing::internal::CaptureStdout();
        RecordHighScore(registry);
        const std::string out = testing::internal::GetCapturedStdout();
        const auto lines = Lines(TemporaryWorkDir::ReadFile("highscores.dat"));
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(registry.ctx().get<GAME::LocalHighScoreDecision>().recorded, c.recorded) << c.score;
        if (!c.recorded) {
            EXPECT_NE(out.find("[HighScore] Score 500 did not make the leaderboard\n"), std::string::npos);
            EXPECT_EQ(TemporaryWorkDir::ReadFile("highscores.dat"), TenRows(500));
            continue;
        }
        EXPECT_EQ(lines[c.rowOfNewEntry].substr(0, 4), "PLR|") << c.score;
        EXPECT_EQ(lines[9].rfind(c.score == 550 ? "PLR|" : "R8|", 0), 0u) << "the lowest row is dropped";
    }
}

// The score of 100 ties BBB and CCC, and the new row is expected after both, at index 3.
TEST(HighScoreRecord, EqualScoreGoesAfterTheRowsItTies) {
    TemporaryWorkDir dir;
    TemporaryWorkDir::WriteFile("highscores.dat",
                                "AAA|200|1|1|2025-01-01\nBBB|100|1|1|2025-01-01\nCCC|100|1|1|2025-01-01\n");
    entt::registry registry;
    AddScore(registry, 100, 0);
    testing::internal::CaptureStdout();
    RecordHighScore(registry);
    testing::internal::GetCapturedStdout();
    const auto lines = Lines(TemporaryWorkDir::ReadFile("highscores.dat"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].substr(0, 8), "PLR|100|");
}

// The link points into a folder that does not exist, so reading finds no table and qualifies the
// score, while writing fails; recorded stays false and no "new high score" line is printed.
TEST(HighScoreRecord, AFailedWriteIsNotReportedAsANewHighScore) {
    TemporaryWorkDir dir;
    // A link into a folder that does not exist: no table yet, and none can be written.
    std::filesystem::create_symlink("no-such-folder/highscores.dat", "highscores.dat");
    entt::registry registry;
    AddScore(registry, 10, 0);
    testing::internal::CaptureStdout();
    RecordHighScore(registry);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[HighScore] ERROR: Could not save highscores.dat: No such file or directory\n"),
              std::string::npos);
    EXPECT_EQ(out.find("NEW HIGH SCORE"), std::string::npos);
    const auto& decision = registry.ctx().get<GAME::LocalHighScoreDecision>();
    EXPECT_TRUE(decision.qualifies);
    EXPECT_FALSE(decision.recorded);
}

// Without any Score entity, RecordHighScore prints one line and never creates the table.
TEST(HighScoreRecord, NoScoreNoFileAccess) {
    TemporaryWorkDir dir;
    entt::registry registry;
    testing::internal::CaptureStdout();
    RecordHighScore(registry);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[HighScore] No score to save\n");
    EXPECT_FALSE(std::filesystem::exists("highscores.dat"));
}
