// The pause menu: a dark veil over the running board, with the way back into the game and
// the way out to the main menu. The pause key itself belongs to the game tick.
#include <iostream>

#include "audio/music_player.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

const MusicPlayer kMusic;

constexpr ImVec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kDarkGreen(0.0f, 0.5f, 0.0f, 1.0f);

// Leaves the board as it was; the game goes on from where it stopped.
void ContinueGame(UI::ScreenContext& context) {
    std::cout << "[Pause] Continue button pressed - resuming game" << std::endl;
    UI::PlayClickSound();
    kMusic.Resume();
    entt::registry& registry = *context.registry;
    for (const entt::entity manager : registry.view<GAME::GameManager>()) registry.remove<GAME::Pause>(manager);
    context.uiManager->state = UI::UIState::IN_GAME_HUD;
}

// The board, score and level stay until the next game clears them; the menu starts its own
// track once this one has stopped.
void ReturnToMainMenu(UI::ScreenContext& context) {
    std::cout << "[Pause] Main Menu button pressed - returning to main menu" << std::endl;
    kMusic.Stop();
    UI::PlayClickSound();
    UI::PutGameManagersInMenu(*context.registry);
    context.uiManager->state = UI::UIState::MAIN_MENU;
}

}  // namespace

void RenderPauseMenu(UI::ScreenContext& context) {
    static bool continueWasHovered = false;
    static bool mainMenuWasHovered = false;
    const float W = context.width;
    const float H = context.height;
    const float S = context.scale;
    UI::UIManager& ui = *context.uiManager;

    UI::BeginScreenWindow(context, "Pause Menu", ImVec4(0.0f, 0.0f, 0.0f, 0.85f));

    UI::PushScreenFont(ui.titleFont, 2.0f * S);
    ImGui::SetCursorPosY(H * 0.5f - 150.0f * S);
    UI::CentredText(W, "PAUSED", ImVec4(1.0f, 1.0f, 0.0f, 1.0f));
    UI::PopScreenFont();

    UI::PushScreenFont(ui.bodyFont, 1.5f * S);
    UI::PushButtonColours(kGreen, kDarkGreen);
    const ImVec2 buttonSize(250.0f * S, 60.0f * S);
    const float continueY = H * 0.5f - 20.0f * S;
    UI::CentreCursorForItem(W, buttonSize.x);
    ImGui::SetCursorPosY(continueY);
    if (ImGui::Button("CONTINUE", buttonSize)) ContinueGame(context);
    UI::PlayHoverSoundOnEntry(continueWasHovered);
    UI::CentreCursorForItem(W, buttonSize.x);
    ImGui::SetCursorPosY(continueY + 80.0f * S);
    if (ImGui::Button("MAIN MENU", buttonSize)) ReturnToMainMenu(context);
    UI::PlayHoverSoundOnEntry(mainMenuWasHovered);
    UI::PopButtonColours();
    UI::PopScreenFont();

    UI::PushScreenFont(ui.bodyFont, 0.8f * S);
    UI::CentreCursorForText(W, "Press ESC to resume");
    ImGui::SetCursorPosY(H * 0.85f);
    ImGui::TextColored(ImVec4(0.7f, 0.7f, 0.7f, 1.0f), "Press ESC to resume");
    UI::PopScreenFont();
    ImGui::End();
}
