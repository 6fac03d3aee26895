#pragma once
// Components and context variables of the UI namespace shared by several subsystems.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameConfig;
struct ImFont;
namespace UTIL { struct Input; }
namespace httplib { class Client; }

namespace UI {

// ---- Application shell ----

// The screen being shown.
enum class UIState : int32_t {
    MAIN_MENU = 0,
    IN_GAME_HUD = 1,
    PAUSE_MENU = 2,
    GAME_OVER = 3,
    LEADERBOARD = 4,
    OPTIONS = 5,
    WIN_LEVEL = 6,
    CREDITS = 7,
};

// Context variable shared by the screens. Created zeroed at start-up; the application set-up
// fills config, input and the reference size, the renderer's start-up fills the fonts.
struct UIManager {
    UIState state = UIState::MAIN_MENU;
    ImFont* defaultFont = nullptr;
    ImFont* bodyFont = nullptr;   // menu font at 32 px
    ImFont* titleFont = nullptr;  // menu font at 72 px
    std::shared_ptr<GameConfig> config;
    UTIL::Input* input = nullptr;
    // Client size right after the window opened: the size at which the screens' scale is 1.
    uint32_t referenceWidth = 0;
    uint32_t referenceHeight = 0;
};

enum class SpeedSetting : int32_t { LOW = 0, MED = 1, HI = 2 };
enum class MusicType : int32_t { PULSE = 0, DRIFT = 1, OFF = 2 };

// Context variable written by the options screen and read by the game rules; absent until
// the options screen is first drawn.
struct OptionsState {
    int32_t virusLevel = 1;  // 1 to 20
    int32_t speed = 1;       // SpeedSetting
    int32_t musicType = 0;   // MusicType
};

// Dispatcher event: start a new game.
struct PlayButtonPressed {};

}  // namespace UI

// ---- Online leaderboard ----

namespace UI {

// One display row of the online board. The server only knows scores, so rows built from
// them carry placeholder names.
struct LeaderboardEntry {
    std::string name = "AAA";
    int32_t score = 0;
    int32_t virusesCleared = 0;
};

// The HTTP side of the online board: one client on the configured host, used for a fetch at
// start-up and a save when initials are confirmed. Every call blocks until it completes.
struct LeaderboardApi {
    std::string accessId;
    // Owned alone; the record moves but never copies, so two records never share a client.
    // (A shared pointer only because its deleter needs no complete client type here.)
    std::shared_ptr<httplib::Client> client;
    char separator = ',';

    // A record without a client: every request fails cleanly.
    LeaderboardApi() = default;
    LeaderboardApi(const LeaderboardApi&) = delete;
    LeaderboardApi& operator=(const LeaderboardApi&) = delete;
    LeaderboardApi(LeaderboardApi&&) = default;
    LeaderboardApi& operator=(LeaderboardApi&&) = default;
    // host is "name" or "name:port" (port 80 when none is given).
    LeaderboardApi(const std::string& accessId, const std::string& host);

    // One fetch request; true when the ten scores were received and read.
    bool FetchScores(int32_t (&scores)[10]);
    // Reads the scores out of a fetch reply; false (scores untouched) for any other body.
    bool ParseScores(const std::string& body, int32_t (&scores)[10]) const;
    // One save request carrying the ten scores; true on status 200.
    bool SaveScores(const int32_t (&scores)[10]);
    std::string JoinScores(const int32_t (&scores)[10]) const;
};

// Registry context variable: the ten online scores, highest first, and their display rows.
struct Leaderboard {
    std::vector<LeaderboardEntry> entries;
    int32_t scores[10] = {};
    std::string accessId;
    LeaderboardApi api;

    Leaderboard();
    Leaderboard(const std::string& accessId, const std::string& host);

    // Whether a finished game's score earns a place among the rows.
    bool Qualifies(int32_t score) const;
    // The place a score would take (from 1), or 0 when it earns none.
    int32_t RankOf(int32_t score) const;
    // Ten rows "Score 1".."Score 10" from the scores.
    void RebuildEntries();
    // Writes the rows into the "Leaderboard" section of the configuration (saved at exit).
    void SaveToConfig(std::shared_ptr<GameConfig> config);
};

}  // namespace UI
