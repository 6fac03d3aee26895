// The local high-score file: parsing of hand-edited and damaged lines, ordering, the
// ten-row limit and the replace-as-a-whole save.
#include "scores/high_scores.h"

#include <gtest/gtest.h>

#include <regex>

#include "temporary_work_dir.h"

namespace {

std::string TenRows(int lowest) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        text += "R" + std::to_string(i) + "|" + std::to_string(lowest + (9 - i) * 100) + "|1|2|2025-01-31\n";
    }
    return text;
}

int EntriesInWorkingFolder() {
    const std::filesystem::directory_iterator entries(".");
    return static_cast<int>(std::distance(begin(entries), end(entries)));
}

}  // namespace

TEST(HighScoreFile, MissingFileIsAnEmptyTableThatQualifiesAnything) {
    TemporaryWorkDir dir;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(LoadHighScores().empty());
    EXPECT_TRUE(QualifiesForHighScore(0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[HighScore] No existing high score file found\n"
              "[HighScore] No existing high score file found\n");
}

// Only a table that does not exist is missing: one that is there but cannot be read (a folder
// in its place) takes no score, so that no save replaces the rows it may hold.
TEST(HighScoreFile, ATableThatIsThereButCannotBeReadIsNotMissing) {
    TemporaryWorkDir dir;
    std::filesystem::create_directory("highscores.dat");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QualifiesForHighScore(1000000));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[HighScore] ERROR: Could not read highscores.dat: Is a directory\n");
}

TEST(HighScoreFile, DamagedAndUnusualLinesAreSkippedOrRead) {
    TemporaryWorkDir dir;
    TemporaryWorkDir::WriteFile("highscores.dat",
                                "AAA|1x|2|3|2025-01-01\n"  // trailing text after digits
                                "BBB|x|2|3|2025-01-01\n"  // no number at all
                                "CCC|5|2|3|\n"  // empty date
                                "DDD|5|2|3\n"  // too few fields
                                "\n"  // empty line
                                "EEE|7|2|3|2025-01-02|extra\n"  // sixth field dropped
                                "FFF|9999999999|1|1|2025-01-01\n"  // beyond 32 bits
                                "GGG| -4|+2|0|2025-01-03\r\n"  // sign, spaces, CR
                                "HHH|8||0|2025-01-04\n"  // empty level: no number
                                "|8|1|0|2025-01-04\n");  // empty initials
    testing::internal::CaptureStdout();
    const auto rows = LoadHighScores();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "[HighScore] Skipping corrupted entry\n"
              "[HighScore] Skipping corrupted entry\n"
              "[HighScore] Skipping corrupted entry\n"
              "[HighScore] Loaded 4 high scores\n");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].initials, "");
    EXPECT_EQ(rows[0].score, 8);
    EXPECT_EQ(rows[1].initials, "EEE");
    EXPECT_EQ(rows[1].date, "2025-01-02");
    EXPECT_EQ(rows[2].initials, "AAA");
    EXPECT_EQ(rows[2].score, 1);
    EXPECT_EQ(rows[3].score, -4);
    EXPECT_EQ(rows[3].level, 2);
    EXPECT_EQ(rows[3].date, "2025-01-03");
}

TEST(HighScoreFile, EqualScoresKeepFileOrderAndAFullTableNeedsAStrictlyHigherScore) {
    TemporaryWorkDir dir;
    TemporaryWorkDir::WriteFile("highscores.dat", TenRows(500) + "LOW|100|1|1|2025-01-01\nTIE|500|1|1|2025-01-01\n");
    testing::internal::CaptureStdout();
    const auto rows = LoadHighScores();
    EXPECT_FALSE(QualifiesForHighScore(99));  // twelve rows: the lowest is 100
    EXPECT_TRUE(QualifiesForHighScore(101));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[9].initials, "R9");  // file order among the two 500s
    EXPECT_EQ(rows[10].initials, "TIE");
    EXPECT_EQ(rows[11].initials, "LOW");

    TemporaryWorkDir::WriteFile("highscores.dat", TenRows(500));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(QualifiesForHighScore(500));
    EXPECT_TRUE(QualifiesForHighScore(501));
    testing::internal::GetCapturedStdout();
}

// Every row that loads is written so that it loads again unchanged, also the odd ones a
// hand-edited file can give.
TEST(HighScoreFile, EveryRowThatLoadsSurvivesASaveAndAReload) {
    TemporaryWorkDir dir;
    TemporaryWorkDir::WriteFile("highscores.dat",
                                "AAA|30|2|3|2025-01-01\n"
                                "BBB|20|2|3||sixth field\n"  // empty date
                                "CCC|10|2|3|2025\r|sixth field\n"  // date ending in CR
                                "|5| 1|-0|x y\n");  // empty initials, odd numbers
    testing::internal::CaptureStdout();
    const std::vector<HighScoreEntry> loaded = LoadHighScores();
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_EQ(loaded[1].date, "");
    EXPECT_EQ(loaded[2].date, "2025\r");
    ASSERT_TRUE(SaveHighScores(loaded));
    const std::vector<HighScoreEntry> reloaded = LoadHighScores();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(reloaded, loaded);
    EXPECT_EQ(TemporaryWorkDir::ReadFile("highscores.dat").substr(0, 22), "AAA|30|2|3|2025-01-01\n")
        << "an ordinary row keeps the plain form";
}

TEST(HighScoreFile, SaveWritesAtMostTenRowsAndReplacesTheFileWhole) {
    TemporaryWorkDir dir;
    std::vector<HighScoreEntry> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({"ABC", 1000 - i, 3, -1, "2025-01-31"});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SaveHighScores(rows));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[HighScore] Saved 10 high scores\n");
    const std::string text = TemporaryWorkDir::ReadFile("highscores.dat");
    EXPECT_EQ(text.substr(0, 42), "ABC|1000|3|-1|2025-01-31\nABC|999|3|-1|2025");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
    EXPECT_EQ(EntriesInWorkingFolder(), 1) << "no temporary file is left behind";
}

TEST(HighScoreFile, AFailedSaveLeavesWhatStandsThereAndReportsTheError) {
    TemporaryWorkDir dir;
    // A folder where the file should be makes the write fail for any user.
    std::filesystem::create_directory("highscores.dat");
    TemporaryWorkDir::WriteFile("highscores.dat/kept", "x");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveHighScores({{"NEW", 9, 1, 1, "2025-01-02"}}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[HighScore] ERROR: Could not save highscores.dat: it is a folder, not a regular file\n");
    EXPECT_EQ(TemporaryWorkDir::ReadFile("highscores.dat/kept"), "x");
    EXPECT_EQ(EntriesInWorkingFolder(), 1) << "no temporary file is left behind";
}

TEST(HighScoreFile, DateIsTheLocalCalendarDate) {
    EXPECT_TRUE(std::regex_match(CurrentLocalDate(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}
