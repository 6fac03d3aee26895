// The heads-up display over a running game: six small windows polled afresh from the
// registry every frame. It only reads: no component, state, key or sound is touched, and no
// font is pushed (text sizes come from the window font scale alone).
#include <imgui.h>

#include <cstdio>

#include "components/GAME.h"
#include "ui/screen_context.h"
#include "ui/screens.h"

namespace {

// No title bar, resizing, moving or collapsing (0x27).
constexpr ImGuiWindowFlags kHudWindowFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
constexpr float kWindowRounding = 10.0f;
// The level-complete panel uses this larger rounding, passed through BeginHudWindow's rounding
// argument.
constexpr float kLevelCompleteRounding = 15.0f;

constexpr ImVec4 kScoreColour(0.0f, 1.0f, 0.5f, 1.0f);
constexpr ImVec4 kComboColour(1.0f, 0.5f, 0.0f, 1.0f);
constexpr ImVec4 kRed(1.0f, 0.0f, 0.0f, 1.0f);
constexpr ImVec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kLevelCompleteBackground(0.0f, 0.0f, 0.0f, 0.85f);

// A piece colour's display colour together with its label, so the preview squares and the text
// below them always agree.
struct PieceLook {
    ImVec4 colour;
    const char* name;
};

PieceLook LookOf(int32_t pieceColor) {
    switch (pieceColor) {
        case GAME::RED: return {kRed, "RED"};
        case GAME::BLUE: return {ImVec4(0.0f, 0.5f, 1.0f, 1.0f), "BLUE"};
        case GAME::YELLOW: return {kYellow, "YELLOW"};
        case GAME::GREEN: return {kGreen, "GREEN"};
        default: return {ImVec4(0.5f, 0.5f, 0.5f, 1.0f), "???"};
    }
}

// The one the view yields first: the component emplaced last.
template <typename Component>
const Component* FirstOf(entt::registry& registry) {
    const entt::entity first = registry.view<Component>().front();
    // An empty view yields entt::null, and callers treat the nullptr as having nothing to draw for
    // that component.
    return first == entt::null ? nullptr : &registry.get<Component>(first);
}

// Every HUD window is placed and sized anew each frame, so a resized game window moves them.
void BeginHudWindow(const char* name, ImVec2 position, ImVec2 size, float rounding = kWindowRounding) {
    // The rounding pushed here is popped by EndHudWindow. DrawLevelComplete unwinds by hand
    // instead, because it also pushes a colour.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding);
    // The pivot of (0, 0) makes position the window's top-left corner.
    ImGui::SetNextWindowPos(position, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::Begin(name, nullptr, kHudWindowFlags);
}

void EndHudWindow() {
    ImGui::End();
    ImGui::PopStyleVar();
}

// Sets x to (windowWidth - text width) / 2. With a window 288 wide and text 120 wide, x is 84. The
// width is measured at the current window font scale, so the scale must be set before calling
// this.
void CentreInWindow(float windowWidth, const char* text) {
    ImGui::SetCursorPosX((windowWidth - ImGui::CalcTextSize(text).x) * 0.5f);
}

void DrawScore(entt::registry& registry, const GAME::Score& score, float W, float H, float s) {
    BeginHudWindow("Score", ImVec2(0.12f * W, 0.01f * H), ImVec2(0.23f * W, 0.15f * H));
    // SetWindowFontScale affects only the text after it. Each call here re-scales the next line,
    // and the last scale set stays on for the rest of the window.
    ImGui::SetWindowFontScale(1.5f * s);
    ImGui::Text("SCORE");
    ImGui::SetWindowFontScale(2.0f * s);
    ImGui::TextColored(kScoreColour, "%d", score.score);
    ImGui::Spacing();
    ImGui::SetWindowFontScale(s);
    ImGui::Text("Viruses Cleared: %d", score.virusesCleared);
    const GAME::ComboTracker* combo = FirstOf<GAME::ComboTracker>(registry);
    // The combo shows only from a count of 2, so a single clear never reads as "COMBO x1".
    if (combo != nullptr && combo->count > 1) {
        ImGui::Spacing();
        ImGui::SetWindowFontScale(1.5f * s);
        ImGui::TextColored(kComboColour, "COMBO x%d!", combo->count);
    }
    EndHudWindow();
}

void DrawObjective(entt::registry& registry, float W, float H, float s) {
    BeginHudWindow("Objective", ImVec2(0.12f * W, 0.18f * H), ImVec2(0.15f * W, 0.10f * H));
    ImGui::SetWindowFontScale(s);
    ImGui::Text("VIRUSES LEFT");
    ImGui::SetWindowFontScale(2.5f * s);
    // Counts every entity with a Virus component, recounted each frame.
    const int virusesLeft = static_cast<int>(registry.view<GAME::Virus>().size());
    // Zero shows green and any remaining virus shows red.
    if (virusesLeft > 0) {
        ImGui::TextColored(kRed, "%d", virusesLeft);
    } else {
        ImGui::TextColored(kGreen, "0");
    }
    EndHudWindow();
}

void DrawPreviewSquare(ImDrawList& drawList, ImVec2 min, float side, int32_t pieceColor) {
    const ImVec2 max(min.x + side, min.y + side);
    // Fills the square with the piece colour, then outlines it in white 2 pixels wide.
    drawList.AddRectFilled(min, max, ImGui::ColorConvertFloat4ToU32(LookOf(pieceColor).colour), 0.0f, 0);
    drawList.AddRect(min, max, IM_COL32(255, 255, 255, 255), 0.0f, 0, 2.0f);
}

void DrawNextPiece(entt::registry& registry, float W, float H, float s) {
    // x = 0.72 * W, so the right edge sits 8% of the width from the right. At W = 1920, the window
    // spans 1382.4 to 1766.4.
    BeginHudWindow("NextPiece", ImVec2(W - 0.2f * W - 0.08f * W, 0.01f * H), ImVec2(0.2f * W, 0.15f * H));
    ImGui::SetWindowFontScale(1.2f * s);
    ImGui::TextColored(kYellow, "NEXT");
    const GAME::NextPiecePreview* preview = FirstOf<GAME::NextPiecePreview>(registry);
    if (preview != nullptr) {
        ImGui::Spacing();
        ImGui::SetWindowFontScale(0.8f * s);
        const float side = 30.0f * s;
        const ImVec2 p = ImGui::GetCursorScreenPos();
        ImDrawList& drawList = *ImGui::GetWindowDrawList();
        // The two squares sit side by side, left at p.x + 10 and right at p.x + 15 + side, with a
        // fixed 5-pixel gap. These offsets are not multiplied by s.
        DrawPreviewSquare(drawList, ImVec2(p.x + 10.0f, p.y), side, preview->leftColor);
        DrawPreviewSquare(drawList, ImVec2(p.x + 15.0f + side, p.y), side, preview->rightColor);
        // Draw-list shapes do not move the cursor. The Dummy reserves the squares' height plus 5,
        // so the labels land below them.
        ImGui::Dummy(ImVec2(0.0f, side + 5.0f));
        const PieceLook left = LookOf(preview->leftColor);
        const PieceLook right = LookOf(preview->rightColor);
        ImGui::TextColored(left.colour, "%s", left.name);
        ImGui::SameLine();
        ImGui::Text("-");
        ImGui::SameLine();
        ImGui::TextColored(right.colour, "%s", right.name);
    } else {
        // Shown while no entity has a NextPiecePreview.
        ImGui::Text("Generating...");
    }
    EndHudWindow();
}

void DrawControls(float W, float H, float s) {
    // x = 0.68 * W, so this window also ends 8% of the width from the right, in a band starting at
    // 86% of the height.
    BeginHudWindow("Controls", ImVec2(W - 0.24f * W - 0.08f * W, 0.86f * H), ImVec2(0.24f * W, 0.12f * H));
    ImGui::SetWindowFontScale(s);
    ImGui::Text("Arrow Keys - Move");
    ImGui::Text("Spacebar - Rotate");
    ImGui::Text("Match 4+ colors to clear!");
    EndHudWindow();
}

void DrawLevelDisplay(const GAME::LevelProgress& progress, float W, float H, float s) {
    const float windowWidth = 0.15f * W;
    BeginHudWindow("LevelDisplay", ImVec2((W - windowWidth) * 0.5f, 0.01f * H), ImVec2(windowWidth, 0.08f * H));
    ImGui::SetWindowFontScale(1.8f * s);
    // 32 bytes holds "LEVEL " plus any int.
    char text[32];
    std::snprintf(text, sizeof text, "LEVEL %d", progress.currentLevel);
    CentreInWindow(windowWidth, text);
    ImGui::TextColored(kYellow, "%s", text);
    EndHudWindow();
}

void DrawLevelComplete(const GAME::LevelProgress& progress, float W, float H, float s) {
    const float ww = 0.5f * W;
    const float wh = 0.3f * H;
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kLevelCompleteBackground);
    // The background colour is pushed before the window begins so that this window picks it up.
    BeginHudWindow("LevelComplete", ImVec2((W - ww) * 0.5f, (H - wh) * 0.5f), ImVec2(ww, wh), kLevelCompleteRounding);
    ImGui::SetWindowFontScale(2.5f * s);
    CentreInWindow(ww, "LEVEL COMPLETE!");
    // SetCursorPosY keeps the x just set by CentreInWindow.
    ImGui::SetCursorPosY(0.2f * wh);
    ImGui::TextColored(kGreen, "LEVEL COMPLETE!");

    ImGui::SetWindowFontScale(1.5f * s);
    // The countdown left. With nextLevelDelay 3.0 and completeTimer 1.2, the text reads "Next
    // level in 1.8...". Once remaining reaches zero the line disappears, but the panel stays while
    // levelComplete holds.
    const float remaining = progress.nextLevelDelay - progress.completeTimer;
    if (remaining > 0.0f) {
        char text[64];
        // On the last level the countdown is replaced by "ALL LEVELS COMPLETE!".
        if (progress.currentLevel < progress.maxLevels) {
            std::snprintf(text, sizeof text, "Next level in %.1f...", remaining);
        } else {
            std::snprintf(text, sizeof text, "ALL LEVELS COMPLETE!");
        }
        CentreInWindow(ww, text);
        ImGui::SetCursorPosY(0.6f * wh);
        ImGui::Text("%s", text);
    }
    // Unwinds in reverse order of the pushes: first the window, then the background colour, then
    // the rounding pushed by BeginHudWindow.
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

}  // namespace

// The score window is drawn only when a Score entity exists. The level windows are drawn only when
// LevelProgress is in the registry context, and the level-complete panel only while its flag is
// set. The objective, next-piece and controls windows are drawn every frame.
void RenderGameHUD(UI::ScreenContext& context) {
    entt::registry& registry = *context.registry;
    const float W = context.width;
    const float H = context.height;
    const float s = context.scale;

    if (const GAME::Score* score = FirstOf<GAME::Score>(registry)) DrawScore(registry, *score, W, H, s);
    DrawObjective(registry, W, H, s);
    DrawNextPiece(registry, W, H, s);
    DrawControls(W, H, s);
    if (const auto* progress = registry.ctx().find<GAME::LevelProgress>()) {
        DrawLevelDisplay(*progress, W, H, s);
        if (progress->levelComplete) DrawLevelComplete(*progress, W, H, s);
    }
}
