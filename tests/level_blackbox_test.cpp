// The real game binary with the project's own level: the level's console lines and log file,
// and a game that still runs and ends cleanly when its level or models are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "level_test_support.h"
#include "support/game_process.h"

namespace fs = std::filesystem;
using testsupport::GameFolderCopy;
using testsupport::GameRun;
using testsupport::RunGame;

namespace {

// Keeps, in order, the lines whose text starts with prefix; rfind at position 0 matches only at
// the start of a line.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

std::string Diagnostics(const GameRun& run) {
    return "\n--- stdout ---\n" + run.standardOutput + "\n--- stderr ---\n" + run.standardError;
}

// A clean end means the process exited by itself with status 0 after printing its cleanup line;
// the failing ASSERT leaves only this helper, so the caller's later checks still run.
void ExpectCleanEnd(const GameRun& run) {
    ASSERT_TRUE(run.exited) << Diagnostics(run);
    EXPECT_EQ(run.exitStatus, 0) << Diagnostics(run);
    EXPECT_NE(run.standardOutput.find("[Cleanup] Registry cleared"), std::string::npos) << Diagnostics(run);
}

}  // namespace

TEST(LevelBlackBox, TheGameLoadsItsLevelAndAppendsTheLevelLog) {
    // Skipped without a display because the game needs a window to start up.
    if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    GameFolderCopy game;
    GameRun run = RunGame(game, /*closeWindow=*/true);
    ExpectCleanEnd(run);
    EXPECT_EQ(run.standardError, "");

    // One line per level object, in the order the models were imported (by file name).
    EXPECT_EQ(LinesStartingWith(run.standardOutput, "Added model '"),
              (std::vector<std::string>{
                  "Added model 'Backdrop' to ModelManager with 1 meshes",
                  "Added model 'BoardFrame.Left' to ModelManager with 1 meshes",
                  "Added model 'BoardFrame.Right' to ModelManager with 1 meshes",
                  "Added model 'BoardFrame.Bottom' to ModelManager with 1 meshes",
                  "Added model 'DataPacket' to ModelManager with 1 meshes",
                  "Added model 'Floor' to ModelManager with 1 meshes",
                  "Added model 'PlayerModel' to ModelManager with 5 meshes",
                  "Added model 'PlayerModelDisplay' to ModelManager with 5 meshes",
                  "Added model 'Virus' to ModelManager with 1 meshes",
              }));
    size_t loaded = run.standardOutput.find("Successfully loaded level.\n");
    ASSERT_NE(loaded, std::string::npos) << Diagnostics(run);
    // The level has to be reported as loaded before the first model is added.
    EXPECT_LT(loaded, run.standardOutput.find("Added model '"));
    EXPECT_EQ(run.standardOutput.find("H2B Not Found"), std::string::npos);

    // Every console copy of the log is in the file too, with the file's own line ends.
    const fs::path logFile = game.bin() / "CPULevelLog.txt";
    std::string log = level_test::ReadText(logFile);
    std::vector<std::string> fileTexts = level_test::LogTexts(log, "\r\n");
    std::vector<std::string> consoleTexts;
    // Only console lines beginning with "[" can carry a log prefix; StripLogPrefix drops the ones
    // that do not.
    for (const std::string& line : LinesStartingWith(run.standardOutput, "[")) {
        std::string rest;
        if (level_test::StripLogPrefix(line, rest)) consoleTexts.push_back(rest);
    }
    // Each text in the log file must also appear on the console, in the same order, with no extra
    // texts on either side.
    EXPECT_EQ(fileTexts, consoleTexts);
    ASSERT_FALSE(fileTexts.empty());
    EXPECT_EQ(fileTexts.front(), "[EVENT]\tLOADING GAME LEVEL [DATA ORIENTED]");
    EXPECT_EQ(fileTexts.back(), "[EVENT]\tGAME LEVEL WAS LOADED TO CPU [DATA ORIENTED]");

    // Runs again in the same folder copy, so it writes to the same log file.
    GameRun second = RunGame(game, /*closeWindow=*/true);
    ExpectCleanEnd(second);
    // The second run appends the same lines; their prefixes name another process and time,
    // which may be longer or shorter.
    std::string both = level_test::ReadText(logFile);
    // The first run's content must remain, unchanged, at the start of the file.
    EXPECT_EQ(both.rfind(log, 0), 0u);
    // std::min keeps substr from throwing if the file somehow came out shorter than the first log.
    EXPECT_EQ(level_test::LogTexts(both.substr(std::min(log.size(), both.size())), "\r\n"), fileTexts);
}

TEST(LevelBlackBox, AMissingLevelOrModelLeavesAGameThatStillEndsCleanly) {
    if (!testsupport::HasDisplay()) GTEST_SKIP() << "needs DISPLAY (scripts/test starts Xvfb)";
    {
        GameFolderCopy game;
        // Without the level file, the game reports the failure on stderr and in the log, adds no
        // model, and still ends cleanly.
        fs::remove(game.root() / "Levels/GameLevel.json");
        GameRun run = RunGame(game, /*closeWindow=*/true);
        ExpectCleanEnd(run);
        EXPECT_EQ(run.standardError, "Failed to load level.\n");
        EXPECT_NE(run.standardOutput.find("[ERROR]\tGame level not found: ../Levels/GameLevel.json\n"),
                  std::string::npos)
            << Diagnostics(run);
        EXPECT_TRUE(LinesStartingWith(run.standardOutput, "Added model '").empty());
    }
    {
        GameFolderCopy game;
        // With one model file removed, the level still loads and 8 of the 9 models are added.
        fs::remove(game.root() / "Models/Virus.h2b");
        GameRun run = RunGame(game, /*closeWindow=*/true);
        ExpectCleanEnd(run);
        EXPECT_NE(run.standardOutput.find("[ERROR]\tH2B Not Found: ../Models/Virus.h2b\n"), std::string::npos);
        EXPECT_NE(run.standardOutput.find("Successfully loaded level.\n"), std::string::npos);
        EXPECT_EQ(LinesStartingWith(run.standardOutput, "Added model '").size(), 8u);
    }
}
