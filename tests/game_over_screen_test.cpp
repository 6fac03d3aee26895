// The game-over screen, the initials entry and the level-win screen, drawn headless over the
// real game, with the test leaderboard server as the online board.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_config.h"
#include "leaderboard_server_process.h"
#include "scores/high_scores.h"
#include "scores/leaderboard_load.h"
#include "support/screen_world.h"

namespace {

// While it lives, no file of this process can grow past `bytes` (writes fail with EFBIG
// instead of the signal): a disk that takes nothing more, whatever the user's rights.
class FileSizeLimit {
public:
    // Saves the current limits before changing anything, so the destructor can put back exactly
    // what was there.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // A process that writes past its file size limit is killed by SIGXFSZ by default. Ignoring
        // the signal before the limit is lowered makes the write fail with EFBIG instead, so the
        // game sees an ordinary failed write and the test survives.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered and the hard limit keeps its saved value, so the
        // destructor can raise the soft limit again without privilege. With 0 bytes, any write
        // that would make a file longer fails.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so SIGXFSZ stays ignored for as long as the low
    // limit is in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Both the soft and the hard limit as they were before construction.
    rlimit saved_{};
    // The SIGXFSZ disposition in force before construction, reinstalled by the destructor.
    void (*previousHandler_)(int) = nullptr;
};

using screentest::ScreenWorld;

// The servers started here and the boards built by UseBoardOf both get this same id.
const std::string kAccessId = "0badc0de-0000-4000-8000-00000000beef";

// Builds the comma-separated list of ten equal scores the test server starts with, e.g. TenOf(-1)
// gives "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1".
std::string TenOf(int32_t value) {
    std::string text = std::to_string(value);
    // Starts at 1 because the first value is already in the text, so nine more are added, each
    // with a leading comma.
    for (int i = 1; i < 10; ++i) text += "," + std::to_string(value);
    return text;
}

// The test server, started with these ten scores.
struct OnlineBoard {
    // The server process lives as long as this OnlineBoard, so a test keeps the board in scope for
    // as long as the game talks to it.
    LeaderboardServerProcess server;
    explicit OnlineBoard(const std::string& startScores) : server({kAccessId, true, startScores}) {}
};

// A world at the main menu whose online board is fetched from the test server.
struct GameOverWorld : ScreenWorld {
    // Every test built on this world therefore starts at the main menu, with the game's board
    // pointed at the given server.
    explicit GameOverWorld(const OnlineBoard& online) {
        UseBoardOf(online);
        SkipSplash();
        Pass();  // the hand-off to the main menu
    }

    // The board the game builds at start-up, on the server's host.
    void UseBoardOf(const OnlineBoard& online) {
        // insert_or_assign replaces any board already in the registry context, so the table-driven
        // test can point one world at a fresh server for each case.
        LoadOnlineScores(registry.ctx().insert_or_assign(UI::Leaderboard(kAccessId, online.server.host())));
    }

    // "Play", then no keys until the stack reaches the top.
    bool PlayUntilGameOver() {
        // Returns false at once if "Play" is not on screen, so callers can ASSERT on the result.
        if (!Click("Play")) return false;
        // The 5000-pass cap keeps a game that never ends from hanging the test. The loop stops on
        // the first pass that reaches GAME_OVER.
        for (int pass = 0; pass < 5000 && ui().state != UI::UIState::GAME_OVER; ++pass) Pass();
        return ui().state == UI::UIState::GAME_OVER;
    }

    // A game that ends with this score on this level; lostByBlockedSpawn records it the way
    // the tick does when no packet fits, a won game is left for the screen to record.
    void EndGame(int32_t score, int32_t level, bool lostByBlockedSpawn) {
        // Takes the menu off the manager and sets the HUD state, so the world looks like a game in
        // progress without any packets being played.
        registry.remove<GAME::MainMenu>(manager);
        ui().state = UI::UIState::IN_GAME_HUD;
        // The second field becomes viruses cleared: with 3 here, a stored row reads like
        // "AAA|100|2|3|date", where the level sits in the third column and this 3 in the fourth.
        registry.emplace<GAME::Score>(registry.create(), GAME::Score{score, 3});
        registry.ctx().emplace<GAME::LevelProgress>().currentLevel = level;
        // Recording happens before the GameOver tag is added, so its outcome is already in the
        // registry on the pass that lets the screen react.
        if (lostByBlockedSpawn) RecordHighScore(registry);
        registry.emplace<GAME::GameOver>(manager);
        // One pass lets the game-over screen see the tag and run its high-score check.
        Pass();
    }

    // Down for two passes, then up again.
    void Press(int code) {
        // The key is held for two passes and released before a final pass, so the release is seen
        // before the next Press. InitialEntry shows that a held key acts only once.
        QueueKey(code, true);
        Passes(2);
        QueueKey(code, false);
        Pass();
    }

    // Null until the game-over screen arms an entry. Tests compare it with nullptr before reading
    // it.
    const UI::InitialEntryState* Entry() { return registry.ctx().find<UI::InitialEntryState>(); }
    // Requires at least one Score entity, and reads the score of the first one in the view.
    int32_t GameScore() { return registry.get<GAME::Score>(*registry.view<GAME::Score>().begin()).score; }
};

// Splits the table file on newlines. Because of how getline works, a final newline adds no empty
// last element.
std::vector<std::string> TableLines() {
    std::vector<std::string> lines;
    // The file name is relative, so this reads the table in the test's working folder.
    std::istringstream in(TemporaryWorkDir::ReadFile(highScoreFileName));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Initials B, Z, C: Up on the first letter, Down on the second, Up twice on the third.
void TypeBZC(GameOverWorld& world) {
    world.Press(UTIL::InputCode::UP);
    world.Press(UTIL::InputCode::RIGHT);
    world.Press(UTIL::InputCode::DOWN);
    world.Press(UTIL::InputCode::RIGHT);
    // The selection stays on the third letter, which is why the test then expects selectedLetter
    // 2.
    world.Press(UTIL::InputCode::UP);
    world.Press(UTIL::InputCode::UP);
}

TEST(GameOverScreen, AQualifyingGameOverTakesInitialsOnceAndStoresThemLocallyAndOnline) {
    OnlineBoard online(TenOf(-1));
    ASSERT_TRUE(online.server.started());
    GameOverWorld world(online);
    ASSERT_TRUE(world.PlayUntilGameOver());
    // The entry is armed a frame after the screen appears, so one more pass is needed before it
    // can be checked.
    world.Pass();
    const int32_t score = world.GameScore();

    ASSERT_NE(world.Entry(), nullptr);
    EXPECT_TRUE(world.Entry()->active);
    // Rank 1, because every one of the server's ten scores is -1.
    EXPECT_EQ(world.Entry()->rank, 1);
    EXPECT_STREQ(world.Entry()->initials, "AAA");
    EXPECT_TRUE(screentest::WindowWasDrawn("Initial Entry"));
    EXPECT_FALSE(world.IsDrawn("Return to Menu"));
    const std::string detected = "\n=== NEW HIGH SCORE DETECTED ===\nScore: " + std::to_string(score) +
                                 "\nLevel: 1\nOnline leaderboard: YES\nLocal leaderboard: YES\n"
                                 "[LocalFile] High score saved with PLR placeholder\n[OnlineAPI] Rank: 1\n";
    EXPECT_TRUE(world.console.Contains(detected)) << world.console.Text();
    ASSERT_EQ(TableLines().size(), 1u);
    // rfind with position 0 is a starts-with test. "|1|" is the level column, and PLR is the
    // placeholder name kept until initials are confirmed.
    EXPECT_EQ(TableLines()[0].rfind("PLR|" + std::to_string(score) + "|1|", 0), 0u);

    TypeBZC(world);
    EXPECT_STREQ(world.Entry()->initials, "BZC");
    EXPECT_EQ(world.Entry()->selectedLetter, 2);
    // Clearing here means the counts below cover only what the Enter press caused.
    world.console.Clear();
    world.Press(UTIL::InputCode::ENTER);

    EXPECT_FALSE(world.Entry()->active);
    const std::string saved =
        "\n=== SAVING HIGH SCORE ===\nInitials: BZC\nScore: " + std::to_string(score) + "\nLevel: 1\n";
    EXPECT_TRUE(world.console.Contains(saved)) << world.console.Text();
    // Exactly one select sound, so Enter was handled once.
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
    EXPECT_EQ(world.CountLinesWith("[OnlineAPI] ? Score successfully saved to online leaderboard!"), 1);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] Updated entry with initials: BZC"), 1);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] ? Successfully saved to local file!"), 1);
    // TenOf(-1).substr(3) drops the leading "-1,", leaving nine -1s, so the expected list is the
    // new score followed by nine -1s: still ten values.
    EXPECT_EQ(online.server.StoredScores(), std::to_string(score) + "," + TenOf(-1).substr(3));
    const auto& board = world.registry.ctx().get<UI::Leaderboard>();
    EXPECT_EQ(board.entries.front().score, score);
    ASSERT_EQ(TableLines().size(), 1u);
    // The placeholder row is renamed in place rather than added to, so there is still one row.
    EXPECT_EQ(TableLines()[0].rfind("BZC|" + std::to_string(score) + "|1|", 0), 0u);

    // The game-over screen shows again and does not ask a second time.
    world.Passes(5);
    const UITEST::RecordedItem* back = UITEST::FindItem("Return to Menu");
    ASSERT_NE(back, nullptr);
    EXPECT_GT(back->maxX - back->minX, 200.0f) << "wide enough for its label";
    // minX + maxX equal to the 1280 screen width means the button is centred, e.g. spanning 540 to
    // 740.
    EXPECT_FLOAT_EQ(back->minX + back->maxX, 1280.0f) << "centred";
    // The button's top edge is at three quarters of the 720-pixel height, i.e. 540.
    EXPECT_FLOAT_EQ(back->minY, 720.0f * 0.75f);
    // The console was cleared before Enter, so any detection in the passes since would show up
    // here.
    EXPECT_EQ(world.CountLinesWith("NEW HIGH SCORE DETECTED"), 0);
}

TEST(GameOverScreen, ReturnToMenuLeavesNothingOfTheGameAndTheNextGameAsksAgain) {
    OnlineBoard online(TenOf(-1));
    GameOverWorld world(online);
    ASSERT_TRUE(world.PlayUntilGameOver());
    world.Pass();
    // Enter confirms the default "AAA", so the first game leaves a finished row behind.
    world.Press(UTIL::InputCode::ENTER);
    world.console.Clear();
    ASSERT_TRUE(world.Click("Return to Menu"));
    // The click is handled in the frame it is drawn, and the tick reacts on the following pass.
    world.Pass();  // the tick sees the menu

    entt::registry& registry = world.registry;
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
    EXPECT_EQ(world.CountLinesWith("[GameOver] Returning to main menu, state set to: 0"), 1);
    EXPECT_EQ(world.CountLinesWith("SELECT.wav"), 1);
    // Every per-game entity and context value must be gone, or the next game would start with the
    // last one's score, packets or armed entry.
    EXPECT_EQ(world.CountOf<GAME::Score>(), 0u);
    EXPECT_EQ(world.CountOf<GAME::ComboTracker>(), 0u);
    EXPECT_EQ(world.CountOf<GAME::DataPacket>(), 0u);
    EXPECT_EQ(world.CountOf<GAME::Virus>(), 0u);
    EXPECT_FALSE(registry.ctx().contains<GAME::ActivePacket>());
    EXPECT_FALSE(registry.ctx().contains<GAME::LevelProgress>());
    EXPECT_FALSE(registry.ctx().contains<UI::InitialEntryState>());
    EXPECT_FALSE(registry.ctx().contains<GAME::LocalHighScoreDecision>());
    EXPECT_TRUE(world.ManagerHas<GAME::MainMenu>());
    EXPECT_FALSE(world.ManagerHas<GAME::GameOver>());
    EXPECT_TRUE(world.IsDrawn("Play"));

    world.console.Clear();
    ASSERT_TRUE(world.PlayUntilGameOver());
    // The level is reset to 1 rather than kept from the first game.
    EXPECT_EQ(registry.ctx().get<GAME::LevelProgress>().currentLevel, 1);
    EXPECT_EQ(world.CountOf<GAME::Score>(), 1u);
    // Passes enough for the screen to run its check and arm the entry.
    world.Passes(3);
    EXPECT_EQ(world.CountLinesWith("=== NEW HIGH SCORE DETECTED ==="), 1);
    ASSERT_NE(world.Entry(), nullptr);
    EXPECT_TRUE(world.Entry()->active);
    EXPECT_STREQ(world.Entry()->initials, "AAA");
    // The first game's AAA row stays, and the second game adds its own PLR row.
    EXPECT_EQ(TableLines().size(), 2u) << "one row for each game";
}

TEST(GameOverScreen, WhereAScoreQualifiesDecidesTheLinesTheRankAndWhatIsStored) {
    struct Case {
        const char* name;
        std::string onlineScores;
        std::string table;
        int32_t score;
        bool lostByBlockedSpawn;
        std::vector<std::string> detectedLines;  // after the "Score:" and "Level:" lines
        std::vector<std::string> confirmLines;  // after the "[OnlineAPI] Attempting" line
        std::string tableAfter;
        std::string storedOnline;
    };
    // Rows written during a case carry today's date in the last column, so the expected tables are
    // built with it.
    const std::string today = CurrentLocalDate();
    // Full: ten rows from 1000 down to 300, one of them another player's 300 on level 2.
    std::string fullTable;
    // Nine rows falling by 80 each, from 1000 down to 1000 - 80 * 8 = 360, then XYZ's 300 makes
    // the table full at ten rows.
    for (int i = 0; i < 9; ++i)
        fullTable += "R" + std::to_string(i) + "|" + std::to_string(1000 - 80 * i) + "|2|1|2025-01-01\n";
    fullTable += "XYZ|300|2|1|2025-01-01\n";
    const std::vector<Case> cases = {
        {"online only, a tie ranks below the entry it ties",
         "500,400,300,200,100,50,40,30,20,10",
         fullTable,
         300,
         true,
         {"Online leaderboard: YES", "Local leaderboard: NO", "[OnlineAPI] Rank: 4"},
         {"Successfully saved score: 300", "[OnlineAPI] ? Score successfully saved to online leaderboard!",
          "[HighScore] Loaded 10 high scores", "[LocalFile] ? Could not find entry to update!"},
         fullTable,
         "500,400,300,300,200,100,50,40,30,20"},
        {"local only, equal to the tenth online score, a tie does not count in the local rank",
         "1000,900,800,700,600,500,400,300,200,100",
         "TOP|900|1|1|2025-01-01\nTIE|100|2|1|2025-01-01\n",
         100,
         true,
         {"Online leaderboard: NO", "Local leaderboard: YES", "[LocalFile] High score saved with PLR placeholder",
          "[HighScore] Loaded 3 high scores", "[LocalFile] Rank: 2"},
         {"Score 100 did not qualify for leaderboard (lowest: 100)",
          "[OnlineAPI] ? Failed to save score to online leaderboard", "[HighScore] Loaded 3 high scores",
          "[LocalFile] Updated entry with initials: AAA", "[HighScore] Saved 3 high scores",
          "[LocalFile] ? Successfully saved to local file!"},
         "TOP|900|1|1|2025-01-01\nTIE|100|2|1|2025-01-01\nAAA|100|2|3|" + today + "\n",
         "1000,900,800,700,600,500,400,300,200,100"},
        {"a game won on the last level is recorded by the screen, once",
         "1000,900,800,700,600,500,400,300,200,100",
         "",
         50,
         false,
         {"Online leaderboard: NO", "Local leaderboard: YES", "[LocalFile] High score saved with PLR placeholder",
          "[HighScore] Loaded 1 high scores", "[LocalFile] Rank: 1"},
         {"Score 50 did not qualify for leaderboard (lowest: 100)",
          "[OnlineAPI] ? Failed to save score to online leaderboard", "[HighScore] Loaded 1 high scores",
          "[LocalFile] Updated entry with initials: AAA", "[HighScore] Saved 1 high scores",
          "[LocalFile] ? Successfully saved to local file!"},
         "AAA|50|20|3|" + today + "\n",
         "1000,900,800,700,600,500,400,300,200,100"},
    };
    // The world needs a server while it is built. This first board stays alive for the whole test,
    // and each case then switches the world to its own server.
    OnlineBoard first(cases.front().onlineScores);
    GameOverWorld world(first);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineBoard online(c.onlineScores);
        world.UseBoardOf(online);
        // Each case starts from its own table. An empty table text means no file at all.
        std::filesystem::remove(highScoreFileName);
        if (!c.table.empty()) TemporaryWorkDir::WriteFile(highScoreFileName, c.table);
        world.console.Clear();
        // Level 2 for a lost game and 20 for a won one, which is why the expected rows read "|2|"
        // and "|20|".
        world.EndGame(c.score, c.lostByBlockedSpawn ? 2 : 20, c.lostByBlockedSpawn);
        const std::vector<std::string> lines = world.console.Lines();
        const auto banner = std::find(lines.begin(), lines.end(), "=== NEW HIGH SCORE DETECTED ===");
        ASSERT_NE(banner, lines.end()) << world.console.Text();
        // Skips the banner, "Score:" and "Level:" lines. std::min clamps to the end, so short
        // output gives a shorter vector and a clear mismatch.
        const std::vector<std::string> detected(banner + 3, std::min(lines.end(), banner + 3 + c.detectedLines.size()));
        EXPECT_EQ(detected, c.detectedLines);
        ASSERT_NE(world.Entry(), nullptr);

        // Enter is pressed only once the entry has been drawn.
        world.Pass();  // the entry's first frame
        world.console.Clear();
        world.Press(UTIL::InputCode::ENTER);
        const std::vector<std::string> after = world.console.Lines();
        const auto attempt =
            std::find(after.begin(), after.end(), "[OnlineAPI] Attempting to save score to online leaderboard...");
        ASSERT_NE(attempt, after.end()) << world.console.Text();
        std::vector<std::string> confirmed;
        // Collects the lines from the attempt up to the next frame's "Rendering screen". Lines
        // starting with "Scores saved" or "[SFX]" are dropped, so only the outcome lines are
        // compared.
        for (auto line = attempt + 1; line != after.end() && line->rfind("Rendering screen", 0) != 0; ++line) {
            if (line->rfind("Scores saved", 0) != 0 && line->rfind("[SFX]", 0) != 0) confirmed.push_back(*line);
        }
        EXPECT_EQ(confirmed, c.confirmLines);
        EXPECT_EQ(TemporaryWorkDir::ReadFile(highScoreFileName), c.tableAfter);
        EXPECT_EQ(online.server.StoredScores(), c.storedOnline);
        ASSERT_TRUE(world.Click("Return to Menu"));  // re-arms the check for the next case
        world.Pass();
    }
}

TEST(GameOverScreen, AScoreThatQualifiesNowhereShowsTheFiguresAndOnlyTheWayBack) {
    OnlineBoard online("1000,900,800,700,600,500,400,300,200,100");
    GameOverWorld world(online);
    std::string fullTable;
    // Ten rows from 900 down to 900 - 50 * 9 = 450, so a score of 100 is below the lowest local
    // row. It also only ties the server's lowest 100, which does not qualify.
    for (int i = 0; i < 10; ++i)
        fullTable += "R" + std::to_string(i) + "|" + std::to_string(900 - 50 * i) + "|1|1|2025-01-01\n";
    TemporaryWorkDir::WriteFile(highScoreFileName, fullTable);
    world.EndGame(100, 1, true);
    world.Passes(5);
    EXPECT_EQ(world.CountLinesWith("NEW HIGH SCORE"), 0);
    EXPECT_EQ(world.Entry(), nullptr);
    EXPECT_TRUE(screentest::WindowWasDrawn("Game Over"));
    EXPECT_TRUE(world.IsDrawn("Return to Menu"));
    EXPECT_EQ(world.CountLinesWith("[HighScore] Loaded"), 1) << "the game's one decision is read, not the file";
    // No row is written at all, so the file is byte for byte unchanged.
    EXPECT_EQ(TemporaryWorkDir::ReadFile(highScoreFileName), fullTable);
    ASSERT_TRUE(world.Click("Return to Menu"));
    EXPECT_EQ(world.ui().state, UI::UIState::MAIN_MENU);
}

TEST(GameOverScreen, AFileThatCannotBeWrittenIsNeverReportedAsSaved) {
    OnlineBoard online(TenOf(1000));
    GameOverWorld world(online);
    // Recording fails (a link into a folder that does not exist: no table yet, and none can be
    // written): no placeholder line, and the entry then finds no row of this game.
    std::filesystem::create_symlink("no-such-folder/" + highScoreFileName, highScoreFileName);
    world.EndGame(10, 1, true);
    EXPECT_EQ(world.CountLinesWith("Local leaderboard: YES"), 1);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] High score saved with PLR placeholder"), 0);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] ERROR: High score could not be saved to the local file"), 1);
    world.Press(UTIL::InputCode::ENTER);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] ? Could not find entry to update!"), 1);
    // exists follows the link, and the target was never created.
    EXPECT_FALSE(std::filesystem::exists(highScoreFileName));

    // The row is recorded, then the rename cannot be written.
    ASSERT_TRUE(world.Click("Return to Menu"));
    // Removing the dangling link lets the next game create a real table file.
    std::filesystem::remove(highScoreFileName);
    world.Pass();
    world.console.Clear();
    world.EndGame(20, 1, true);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] High score saved with PLR placeholder"), 1);
    world.Pass();  // the entry's first frame
    {
        // The limit covers only the Enter press. Leaving the block restores the size limit and the
        // signal handler.
        const FileSizeLimit nothingMoreOnDisk(0);  // a full disk, for root too
        world.Press(UTIL::InputCode::ENTER);
    }
    EXPECT_EQ(world.CountLinesWith("[LocalFile] Updated entry with initials: AAA"), 1);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] ? Successfully saved to local file!"), 0);
    EXPECT_EQ(world.CountLinesWith("[LocalFile] ? Failed to save to local file!"), 1);
    EXPECT_EQ(TableLines().size(), 1u);
    // The file still holds the placeholder row with score 20, level 1 and 3 viruses cleared,
    // because the renamed table could not be written.
    EXPECT_EQ(TableLines()[0].rfind("PLR|20|1|3|", 0), 0u);
}

TEST(InitialEntry, EachKeyActsOncePerPressAndTheLettersAndSelectionWrap) {
    OnlineBoard online(TenOf(-1));
    GameOverWorld world(online);
    // A key already down when the entry first shows counts as pressed on its first frame.
    world.QueueKey(UTIL::InputCode::DOWN, true);
    world.EndGame(5, 1, true);
    ASSERT_NE(world.Entry(), nullptr);
    world.Pass();
    EXPECT_STREQ(world.Entry()->initials, "ZAA") << "Down on A gives Z";
    // Releasing and passing once leaves no key down before the steps begin.
    world.QueueKey(UTIL::InputCode::DOWN, false);
    world.Pass();

    struct Step {
        int key;
        int heldPasses;
        const char* initials;
        int32_t selected;
    };
    // Each step gives the key, how many passes it is held, and the letters and selection expected
    // after release.
    const Step steps[] = {
        {UTIL::InputCode::UP, 1, "AAA", 0},  // Up on Z gives A
        {UTIL::InputCode::UP, 6, "BAA", 0},  // held: once
        {UTIL::InputCode::LEFT, 1, "BAA", 2},  // the first letter wraps to the third
        {UTIL::InputCode::UP, 1, "BAB", 2},    {UTIL::InputCode::RIGHT, 4, "BAB", 0},  // the third wraps to the first
        {UTIL::InputCode::RIGHT, 1, "BAB", 1}, {UTIL::InputCode::DOWN, 1, "BZB", 1},
    };
    for (const Step& step : steps) {
        world.QueueKey(step.key, true);
        world.Passes(step.heldPasses);
        world.QueueKey(step.key, false);
        world.Pass();
        EXPECT_STREQ(world.Entry()->initials, step.initials) << step.key;
        EXPECT_EQ(world.Entry()->selectedLetter, step.selected) << step.key;
    }
    EXPECT_TRUE(world.Entry()->active);
    // The timer has advanced over the passes since the entry appeared.
    EXPECT_GT(world.Entry()->blinkTimer, 0.0f);
}

// The level-win screen draws whenever the state holds WIN_LEVEL; the tick is not run here,
// since it sends an ended game to the game-over state.
TEST(WinLevelScreen, AQualifyingScoreJoinsTheBoardRowsOnceAndArmsTheEntry) {
    // rank is 0 and rowsAfter equals rows when the score is not inserted.
    struct Case {
        std::vector<int32_t> rows;
        int32_t score;
        bool inserted;
        int32_t rank;
        std::vector<int32_t> rowsAfter;
    };
    const std::vector<int32_t> ten = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};
    // Worked cases: 5 joins nine rows as the tenth; 100 only ties the lowest of ten and is left
    // out; 5000 goes first and pushes 100 off; 500 ties the sixth row and goes in after it at rank
    // 7.
    const std::vector<Case> cases = {
        {{900, 800, 700, 600, 500, 400, 300, 200, 100}, 5, true, 10, {900, 800, 700, 600, 500, 400, 300, 200, 100, 5}},
        {ten, 100, false, 0, ten},
        {ten, 5000, true, 1, {5000, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
        {ten, 500, true, 7, {1000, 900, 800, 700, 600, 500, 500, 400, 300, 200}},
    };
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();
    // This world has no server. The board starts empty and each case fills its rows.
    auto& board = world.registry.ctx().emplace<UI::Leaderboard>();
    // One score entity is reused, its Score replaced for each case.
    const entt::entity scoreEntity = world.registry.create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        board.entries.clear();
        for (int32_t score : c.rows) board.entries.push_back({"Score", score, 0});
        world.registry.emplace_or_replace<GAME::Score>(scoreEntity, GAME::Score{c.score, 7});
        world.registry.emplace<GAME::GameOver>(world.manager);
        // Erasing the entry makes each case arm it afresh.
        world.registry.ctx().erase<UI::InitialEntryState>();
        world.ui().state = UI::UIState::WIN_LEVEL;
        world.console.Clear();
        // Three frames with the game over prove that the insertion happens only once.
        for (int frame = 0; frame < 3; ++frame) world.DrawFrame();

        EXPECT_TRUE(screentest::WindowWasDrawn("Game Over"));
        std::vector<int32_t> rowsAfter;
        for (const auto& row : board.entries) rowsAfter.push_back(row.score);
        EXPECT_EQ(rowsAfter, c.rowsAfter);
        const UI::InitialEntryState* entry = world.registry.ctx().find<UI::InitialEntryState>();
        if (!c.inserted) {
            EXPECT_EQ(world.CountLinesWith("NEW HIGH SCORE"), 0);
            EXPECT_EQ(entry, nullptr);
            world.registry.remove<GAME::GameOver>(world.manager);
            continue;
        }
        EXPECT_TRUE(world.console.Contains("\n=== NEW HIGH SCORE ===\nScore: " + std::to_string(c.score) +
                                           "\nRank: " + std::to_string(c.rank) + "\nHigh score saved to config!\n"))
            << world.console.Text();
        EXPECT_EQ(world.CountLinesWith("=== NEW HIGH SCORE ==="), 1) << "once while the game stays over";
        const auto plr = std::find_if(board.entries.begin(), board.entries.end(),
                                      [](const UI::LeaderboardEntry& row) { return row.name == "PLR"; });
        ASSERT_NE(plr, board.entries.end());
        // The PLR row sits at index rank - 1, and the config keys use that index, e.g. rank 7
        // gives "entry6".
        EXPECT_EQ(plr - board.entries.begin(), c.rank - 1);
        EXPECT_EQ(plr->virusesCleared, 7);
        const auto& section = world.registry.ctx().get<UTIL::Config>().gameConfig->at("Leaderboard");
        const std::string key = "entry" + std::to_string(c.rank - 1);
        EXPECT_EQ(section.at(key + "_initials").text(), "PLR");
        EXPECT_EQ(section.at(key + "_score").text(), std::to_string(c.score));
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->active);
        EXPECT_EQ(entry->score, c.score);
        EXPECT_EQ(entry->virusesCleared, 7);
        EXPECT_EQ(entry->level, 1);
        EXPECT_EQ(entry->rank, c.rank);
        // No game over and no score that qualifies: the next case starts with the insertion armed.
        world.registry.remove<GAME::GameOver>(world.manager);
        // With every row at INT32_MAX no score qualifies, so this frame without a game over only
        // drops the guard for the next case.
        board.entries.assign(10, {"Score", INT32_MAX, 0});
        world.DrawFrame();
    }
}

TEST(WinLevelScreen, TheInsertionIsReArmedOnceNoGameIsOver) {
    ScreenWorld world;
    world.SkipSplash();
    world.Pass();
    // An empty board means every score qualifies.
    world.registry.ctx().emplace<UI::Leaderboard>();  // no rows: every score qualifies
    world.registry.emplace<GAME::Score>(world.registry.create(), GAME::Score{40, 1});
    world.ui().state = UI::UIState::WIN_LEVEL;
    world.registry.emplace<GAME::GameOver>(world.manager);
    world.DrawFrame();
    // The second frame under the same game over adds nothing.
    world.DrawFrame();
    EXPECT_EQ(world.CountLinesWith("=== NEW HIGH SCORE ==="), 1);
    // With no game over the guard is dropped after every frame: each later frame inserts.
    world.registry.remove<GAME::GameOver>(world.manager);
    for (int frame = 0; frame < 3; ++frame) world.DrawFrame();
    EXPECT_EQ(world.CountLinesWith("=== NEW HIGH SCORE ==="), 3);
    // Two of the three frames inserted: 1 + 2 gives 3 banner lines and three rows of 40.
    EXPECT_EQ(world.registry.ctx().get<UI::Leaderboard>().entries.size(), 3u);
}

}  // namespace
