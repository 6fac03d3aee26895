#pragma once
// Components and context variables of the UI namespace shared by several subsystems.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameConfig;
struct ImFont;
namespace UTIL {
struct Input;
}
namespace httplib {
class Client;
}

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
    ImFont* bodyFont = nullptr;  // menu font at 32 px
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
    int32_t speed = 1;  // SpeedSetting
    int32_t musicType = 0;  // MusicType
};

// Dispatcher event: start a new game.
struct PlayButtonPressed {};

}  // namespace UI

// ---- Screens ----

namespace UI {

// The splash screens in the order they are shown; DONE once the sequence is over.
enum class SplashScreen : int32_t {
    STUDIO_LOGO = 0,
    GATEWARE_LOGO = 1,
    VULKAN_LOGO = 2,
    ENTT_LOGO = 3,
    DONE = 4,
};

// Context variable: where the splash sequence stands. Made by the first screen frame and kept
// (at DONE) for the rest of the run.
struct SplashScreenManager {
    SplashScreen currentScreen = SplashScreen::STUDIO_LOGO;
    float timer = 0.0f;  // seconds spent in the current phase
    float fadeInDuration = 1.0f;
    float displayDuration = 2.0f;
    float fadeOutDuration = 1.0f;
    float alpha = 0.0f;  // opacity of the current screen's content
    bool fadingIn = true;
    bool fadingOut = false;
};

// Context variable: three initials being typed for a new high score. Armed by the game-over
// (or level-win) screen, edited by the initials entry, erased on the way back to the menu.
struct InitialEntryState {
    bool active = false;  // the game-over state shows the initials entry while set
    int32_t score = 0;
    int32_t virusesCleared = 0;
    int32_t level = 1;
    int32_t rank = 0;
    char initials[4] = {'A', 'A', 'A', '\0'};
    int32_t selectedLetter = 0;  // 0 to 2
    float blinkTimer = 0.0f;  // seconds; pulses the selected letter
};

// Context variable: how far the credits have scrolled. Made by the credits screen's first
// frame; its back button resets it.
struct CreditsScrollState {
    float scrollOffset = 0.0f;  // pixels the list has moved up, never below 0
    float scrollSpeed = 20.0f;  // automatic rate before the factor 0.5
    bool autoScroll = true;
};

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
    // Why the record has no client when it was given a host the client cannot take, naming
    // where the host was read; every request says it. Empty when no host was given.
    std::string unusableHost;
    char separator = ',';
    // Each request's deadline, from connect to the last byte of the reply; tests shorten it.
    std::chrono::milliseconds requestDeadline{10000};

    // A record without a client: every request fails cleanly.
    LeaderboardApi() = default;
    LeaderboardApi(const LeaderboardApi&) = delete;
    LeaderboardApi& operator=(const LeaderboardApi&) = delete;
    LeaderboardApi(LeaderboardApi&&) = default;
    LeaderboardApi& operator=(LeaderboardApi&&) = default;
    // host is "name" or "name:port" (port 80 when none is given; an IPv6 address in
    // brackets, or bare on port 80), the name neither empty nor longer than a host name can be
    // (253 characters); see scores/leaderboard_host.h. hostOrigin is where it was read, e.g.
    // "../saved.ini: [OnlineLeaderboard] host", for the message of a host the client cannot
    // take. The identifier travels percent-encoded.
    LeaderboardApi(const std::string& accessId, const std::string& host, const std::string& hostOrigin = "");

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
    Leaderboard(const std::string& accessId, const std::string& host, const std::string& hostOrigin = "");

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
