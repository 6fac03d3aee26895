// The screen dispatch: the splash sequence until it is over, then once per frame the screen
// of the current UI state, with every state change reported on the console.
#include "ui/ui_manager.h"

#include <imgui.h>

#include <iostream>
#include <optional>

#include "GW/GInput.h"
#include "GW/GWindow.h"
#include "components/GAME.h"
#include "components/UTIL.h"
#include "ui/screen_context.h"
#include "ui/screens.h"

namespace {

// Hands the mouse to Dear ImGui; nothing else of the input reaches it.
void FeedMouse(const UI::UIManager& ui) {
    if (ui.input == nullptr) return;
    ImGuiIO& io = ImGui::GetIO();
    const GW::INPUT::GInput& input = ui.input->input;
    float x = 0.0f, y = 0.0f;
    input.QueryMousePosition(x, y);
    io.AddMousePosEvent(x, y);
    const int buttons[2] = {UTIL::InputCode::MOUSE_LEFT, UTIL::InputCode::MOUSE_RIGHT};
    for (int button = 0; button < 2; ++button) {
        float value = 0.0f;
        const bool down = input.QueryKeyState(buttons[button], value) == GW::GReturn::SUCCESS && value > 0.0f;
        io.AddMouseButtonEvent(button, down);
    }
}

// The frame's context, or nothing when the window has no area (minimised) or the size the
// screens scale against is unknown: a scale of zero would assert inside the library.
std::optional<UI::ScreenContext> MakeScreenContext(entt::registry& registry, entt::entity& windowEntity,
                                                   UI::UIManager& ui, GW::SYSTEM::GWindow& window) {
    unsigned int width = 0, height = 0;
    window.QueryClientWidth(width);
    window.QueryClientHeight(height);
    const float scale = ScreenScale(width, height, ui);
    if (scale <= 0.0f) return std::nullopt;

    UI::ScreenContext context;
    context.config = ui.config;
    context.registry = &registry;
    context.windowEntity = &windowEntity;
    context.uiManager = &ui;
    context.input = ui.input;
    context.window = &window;
    context.io = &ImGui::GetIO();
    context.width = static_cast<float>(width);
    context.height = static_cast<float>(height);
    context.scale = scale;
    return context;
}

// The one switch from the splash to the menus.
void HandOffToMainMenu(entt::registry& registry, UI::UIManager& ui) {
    ui.state = UI::UIState::MAIN_MENU;
    for (entt::entity manager : registry.view<GAME::GameManager>()) {
        if (!registry.all_of<GAME::MainMenu>(manager)) registry.emplace<GAME::MainMenu>(manager);
    }
}

void ReportStateChange(UI::UIState previous, UI::UIState current) {
    std::cout << "\n===== UI STATE CHANGE =====" << std::endl;
    std::cout << "Previous: " << UIStateName(previous) << " -> Current: " << UIStateName(current)
              << "\n===========================\n"
              << std::endl;
}

void RenderScreenOf(UI::UIState state, UI::ScreenContext& context) {
    switch (state) {
        case UI::UIState::MAIN_MENU: RenderMainMenu(context); break;
        case UI::UIState::IN_GAME_HUD: RenderGameHUD(context); break;
        case UI::UIState::PAUSE_MENU: RenderPauseMenu(context); break;
        case UI::UIState::GAME_OVER: RenderGameOverScreen(context); break;
        case UI::UIState::LEADERBOARD: RenderLeaderboardScreen(context); break;
        case UI::UIState::OPTIONS: RenderOptionsScreen(context); break;
        case UI::UIState::WIN_LEVEL: RenderWinLevelScreen(context); break;
        case UI::UIState::CREDITS: RenderCreditsScreen(context); break;
    }
}

}  // namespace

float ScreenScale(unsigned int width, unsigned int height, const UI::UIManager& ui) {
    if (width == 0 || height == 0 || ui.referenceWidth == 0 || ui.referenceHeight == 0) return 0.0f;
    const float widthRatio = static_cast<float>(width) / static_cast<float>(ui.referenceWidth);
    const float heightRatio = static_cast<float>(height) / static_cast<float>(ui.referenceHeight);
    return widthRatio <= heightRatio ? widthRatio : heightRatio;
}

const char* UIStateName(UI::UIState state) {
    switch (state) {
        case UI::UIState::MAIN_MENU: return "MAIN_MENU";
        case UI::UIState::IN_GAME_HUD: return "IN_GAME_HUD";
        case UI::UIState::PAUSE_MENU: return "PAUSE_MENU";
        case UI::UIState::GAME_OVER: return "GAME_OVER";
        case UI::UIState::LEADERBOARD: return "LEADERBOARD";
        case UI::UIState::OPTIONS: return "OPTIONS";
        case UI::UIState::WIN_LEVEL: return "WIN_LEVEL";
        case UI::UIState::CREDITS: return "CREDITS";
    }
    return "UNKNOWN";
}

void RenderUI(entt::registry& registry, entt::entity windowEntity) {
    // Kept for the whole run: the splash is handed off once, and state changes are reported
    // against the state the previous dispatch saw.
    static bool splashHandedOff = false;
    static std::optional<UI::UIState> previousUiState;

    UI::UIManager& ui = registry.ctx().get<UI::UIManager>();
    const UTIL::DeltaTime& frameTime = registry.ctx().get<UTIL::DeltaTime>();
    GW::SYSTEM::GWindow window = registry.get<GW::SYSTEM::GWindow>(windowEntity);
    std::optional<UI::ScreenContext> context = MakeScreenContext(registry, windowEntity, ui, window);
    if (!context) return;

    const UI::SplashScreenManager& splash = registry.ctx().emplace<UI::SplashScreenManager>();
    if (splash.currentScreen != UI::SplashScreen::DONE) {
        AdvanceSplashTimer(registry, static_cast<float>(frameTime.seconds));
        FeedMouse(ui);
        RenderSplashScreen(*context);
        return;
    }

    if (!splashHandedOff) {
        splashHandedOff = true;
        HandOffToMainMenu(registry, ui);
    }
    if (!previousUiState) previousUiState = ui.state;
    if (ui.state != *previousUiState) {
        ReportStateChange(*previousUiState, ui.state);
        previousUiState = ui.state;
    }
    FeedMouse(ui);
    std::cout << "Rendering screen: " << UIStateName(ui.state) << std::endl;
    RenderScreenOf(ui.state, *context);
}
