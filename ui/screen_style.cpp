/*
 * Thin wrappers over ImGui calls for the shared screen helpers, plus two helpers that touch the
 * registry or the input. The push helpers must be matched by their pop helpers around the same
 * widgets: PushScreenFont with PopScreenFont, and PushButtonColours with PopButtonColours. Every
 * sound goes through one file-local SoundEffectPlayer.
 */
#include "ui/screen_style.h"

#include <cstdio>
#include <iostream>

#include "GW/GInput.h"
#include "audio/sound_effect_player.h"
#include "components/GAME.h"
#include "components/UTIL.h"

namespace UI {

namespace {
const SoundEffectPlayer kSounds;
}  // namespace

void BeginScreenWindow(const ScreenContext& context, const char* name, const ImVec4& background) {
    ImGui::SetNextWindowSize(ImVec2(context.width, context.height));
    // ImGuiCond_None applies the position on every frame, so the window stays pinned to the
    // top-left corner.
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, background);
    ImGui::Begin(name, nullptr, kScreenWindowFlags);
    // Popped right after Begin, so the background colour is not left pushed for the screen's
    // widgets.
    ImGui::PopStyleColor();
}

void PushScreenFont(ImFont* font, float factor) {
    // LegacySize is the size the font was loaded at, so text is drawn at that size and the window
    // font scale handles the scaling.
    ImGui::PushFont(font, font ? font->LegacySize : 0.0f);
    ImGui::SetWindowFontScale(factor);
}

void PopScreenFont() {
    // The scale is reset before the pop, so later text in the window is not drawn scaled.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::PopFont();
}

void CentreCursorForText(float width, const char* text) { CentreCursorForItem(width, ImGui::CalcTextSize(text).x); }

// Example: a width of 1920 and a 200-pixel item put the cursor at x 860.
void CentreCursorForItem(float width, float itemWidth) { ImGui::SetCursorPosX(width * 0.5f - itemWidth * 0.5f); }

void CentredText(float width, const char* text) { CentredText(width, text, ImGui::GetStyleColorVec4(ImGuiCol_Text)); }

void CentredText(float width, const char* text, const ImVec4& colour) {
    CentreCursorForText(width, text);
    ImGui::TextColored(colour, "%s", text);
}

void CentredNumber(float width, const char* format, int value, const ImVec4& colour) {
    char line[64];
    // Output longer than 63 characters is cut off by snprintf.
    std::snprintf(line, sizeof(line), format, value);
    CentredText(width, line, colour);
}

void PushButtonColours(const ImVec4& hovered, const ImVec4& pressed) {
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, pressed);
}

// Pops the three colours that PushButtonColours pushed.
void PopButtonColours() { ImGui::PopStyleColor(3); }

void PlayHoverSoundOnEntry(bool& wasHovered) {
    const bool hovered = ImGui::IsItemHovered();
    // Plays only when the button goes from not hovered to hovered, never while the pointer stays
    // over it.
    if (hovered && !wasHovered) kSounds.Play(kSounds.menuHoverSound);
    wasHovered = hovered;
}

void PlayClickSound() { kSounds.Play(kSounds.selectSound); }

void PutGameManagersInMenu(entt::registry& registry, const char* addedLine) {
    for (const entt::entity manager : registry.view<GAME::GameManager>()) {
        // entt's remove does nothing for a component the entity lacks, so both tags can be removed
        // without checking.
        registry.remove<GAME::GameOver, GAME::Pause>(manager);
        // Managers that already carry the tag are skipped, so emplace never adds it twice and the
        // line is written only when the tag is added.
        if (registry.all_of<GAME::MainMenu>(manager)) continue;
        if (addedLine != nullptr) std::cout << addedLine << std::endl;
        registry.emplace<GAME::MainMenu>(manager);
    }
}

bool IsKeyDown(const ScreenContext& context, int keyCode) {
    if (context.input == nullptr) return false;
    float value = 0.0f;
    // A key counts as down only when the query succeeds and reports a value above 0.
    return context.input->input.QueryKeyState(keyCode, value) == GW::GReturn::SUCCESS && value > 0.0f;
}

float TakeTimeStep(AnimationClock& clock) {
    const float now = static_cast<float>(ImGui::GetTime());
    const int frame = ImGui::GetFrameCount();
    // Example: with lastFrame 99, frame 100 gives now minus lastTime, while frame 105 gives 0.
    const float step = frame == clock.lastFrame + 1 ? now - clock.lastTime : 0.0f;
    clock.lastTime = now;
    clock.lastFrame = frame;
    return step;
}

}  // namespace UI
