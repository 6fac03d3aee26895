// The main menu: the game's title over the digit rain, and the buttons that start a game,
// open the options, high-score and credits screens, and end the program.
#include <iostream>

#include "audio/music_player.h"
#include "audio/sound_effect_player.h"
#include "components/APP.h"
#include "components/GAME.h"
#include "mci/media_control.h"
#include "ui/rain_background.h"
#include "ui/screen_style.h"
#include "ui/screens.h"
#include "ui/ui_manager.h"

namespace {

// Its play state is checked on every frame of the menu.
const MusicPlayer kMusic;
const SoundEffectPlayer kSounds;

constexpr ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
constexpr ImVec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kClear(0.0f, 0.0f, 0.0f, 0.0f);
// How long the Exit button blocks the calling thread before the window entity is marked closed.
constexpr std::uint32_t kExitSoundMilliseconds = 1000;

// Lives for the whole run; its lines are made on the first frame that finds it not ready, for that
// frame's height.
UI::RainBackground mainMenuRain;

// The screen about to open shows while the game manager carries no mode tag; that screen
// puts the main-menu tag back when it returns.
void RemoveMenuTags(entt::registry& registry) {
    for (const entt::entity manager : registry.view<GAME::GameManager>()) {
        if (registry.all_of<GAME::MainMenu>(manager)) {
            registry.remove<GAME::MainMenu>(manager);
            std::cout << "[MainMenu] Removed MainMenu component" << std::endl;
        }
        if (registry.all_of<GAME::GameOver>(manager)) {
            registry.remove<GAME::GameOver>(manager);
            std::cout << "[MainMenu] Removed GameOver component" << std::endl;
        }
    }
}

// Shared by the Options, High Scores and Credits buttons. stateName is used only in the log line,
// next to the state's integer value.
void OpenScreen(UI::ScreenContext& context, const char* buttonName, UI::UIState state, const char* stateName) {
    std::cout << "[MainMenu] " << buttonName << " button clicked" << std::endl;
    UI::PlayClickSound();
    RemoveMenuTags(*context.registry);
    context.uiManager->state = state;
    std::cout << "[MainMenu] State set to " << stateName << ": " << static_cast<int32_t>(state) << std::endl;
}

void ExitGame(UI::ScreenContext& context) {
    kSounds.Play(kSounds.explosionSound);
    // The window stays up while the effect sounds; the loop ends on its next pass.
    Sleep(kExitSoundMilliseconds);
    entt::registry& registry = *context.registry;
    const entt::entity window = *context.windowEntity;
    // Guarded because entt does not allow emplacing a component the entity already has, for
    // example after a second click.
    if (!registry.all_of<APP::WindowClosed>(window)) registry.emplace<APP::WindowClosed>(window);
}

}  // namespace

void InitMainMenuRain(float height) { mainMenuRain.Init(height); }
void RenderMainMenuRain(float width, float step) { mainMenuRain.Render(width, step); }

void RenderMainMenu(UI::ScreenContext& context) {
    // One flag per button, in the same order as labels.
    static bool buttonWasHovered[5] = {};
    const float W = context.width;
    const float H = context.height;
    const float S = context.scale;
    UI::UIManager& ui = *context.uiManager;

    UI::BeginScreenWindow(context, "Main Menu", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (!mainMenuRain.ready) InitMainMenuRain(H);
    // Because it is checked each frame, the menu track starts on the first frame and restarts on
    // any later frame that finds nothing playing.
    if (!kMusic.IsPlaying()) kMusic.Play(kMusic.menuMusic);
    // The step is 0 on the first frame after another screen, so the rain picks up where it
    // stopped.
    RenderMainMenuRain(W, UI::TakeTimeStep(mainMenuRain.clock));

    UI::PushScreenFont(ui.titleFont, S);
    ImGui::SetCursorPosY(H * 0.25f);
    UI::CentredText(W, "VEXBANE", kRed);
    UI::PopScreenFont();

    UI::PushScreenFont(ui.bodyFont, S);
    UI::CentreCursorForText(W, "Created by Quillfen Studio");
    ImGui::TextColored(kGreen, "Created by Quillfen Studio");
    UI::PopScreenFont();
    ImGui::Spacing();
    ImGui::Spacing();

    UI::PushScreenFont(ui.bodyFont, S);
    UI::PushButtonColours(kRed, kClear);
    // At scale 1 the buttons are 200 by 50 pixels, and the rows are 70 apart, which leaves a
    // 20-pixel gap.
    const ImVec2 buttonSize(200.0f * S, 50.0f * S);
    const char* const labels[5] = {"Play", "Options", "High Scores", "Credits", "Exit"};
    for (int k = 0; k < 5; ++k) {
        UI::CentreCursorForItem(W, buttonSize.x);
        // Example: at H = 1080 and S = 1, Play's top is at y 540 and Exit's is at 540 + 4 * 70 =
        // 820.
        ImGui::SetCursorPosY(H * 0.5f + static_cast<float>(k) * 70.0f * S);
        if (ImGui::Button(labels[k], buttonSize)) {
            // k is the button's index in labels, so the cases follow that order.
            switch (k) {
                case 0:
                    UI::PlayClickSound();
                    // Unlike the other buttons, Play leaves the tags and the UI state alone. It
                    // triggers the PlayButtonPressed event on the registry's dispatcher, and entt
                    // delivers that to the connected handlers immediately.
                    context.registry->ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
                    break;
                case 1: OpenScreen(context, "Options", UI::UIState::OPTIONS, "OPTIONS"); break;
                case 2: OpenScreen(context, "High Scores", UI::UIState::LEADERBOARD, "LEADERBOARD"); break;
                case 3: OpenScreen(context, "Credits", UI::UIState::CREDITS, "CREDITS"); break;
                case 4: ExitGame(context); break;
            }
        }
        // Must follow its button directly, because IsItemHovered looks at the last item submitted.
        UI::PlayHoverSoundOnEntry(buttonWasHovered[k]);
    }
    UI::PopButtonColours();
    UI::PopScreenFont();
    ImGui::End();
}
