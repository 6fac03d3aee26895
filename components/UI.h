#pragma once
// Components and context variables of the UI namespace shared by several subsystems.
#include <cstdint>
#include <memory>

class GameConfig;
struct ImFont;
namespace UTIL { struct Input; }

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
