/*
 * Draws the credits: a digit rain, then the lines from BuildCreditLines scrolling upward, then a
 * BACK button that returns to the main menu. The rain lives in a file-level RainBackground. It is
 * set up on the first frame with the screen height and kept after that. Each frame takes one time
 * step from the rain's clock, and that same step drives the rain and the scroll. The scroll offset
 * is stored in the registry context, so it survives between frames. It grows by itself and with
 * the Up key, shrinks with Down, never drops below zero, and wraps back to zero once the whole
 * list has left the top.
 */
#include "ui/credits_screen.h"

#include "components/UI.h"
#include "components/UTIL.h"
#include "ui/credited_roles.h"
#include "ui/rain_background.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

// Created once for the program. Its ready flag makes RenderCreditsScreen call InitCreditsRain only
// on the first visit, so later visits carry on the same rain.
UI::RainBackground creditsRain;

constexpr float kManualScrollSpeed = 200.0f;  // pixels per second with Up or Down held

// Copies count pointers starting at first. This turns the fixed role arrays into the name lists a
// CreditLine holds.
std::vector<const char*> Names(const char* const* first, std::size_t count) {
    return std::vector<const char*>(first, first + count);
}

}  // namespace

namespace UI {

// Any slot not assigned keeps the CreditLine defaults of empty text and no names, so slots 2, 3,
// 5, 6 and so on are gaps. A gap draws nothing, but the render loop still advances by 80 * s for
// it. For example, slots 2 and 3 add 160 * s between the studio line and DEVELOPERS.
std::array<CreditLine, 22> BuildCreditLines() {
    std::array<CreditLine, 22> lines;
    // This is the only line with isTitle set, so it alone uses the title font at 1.8 * s.
    lines[0] = {"VEXBANE", {}, ImVec4(1.0f, 0.0f, 0.0f, 1.0f), true};
    lines[1] = {"QUILLFEN STUDIO", {}, ImVec4(0.0f, 1.0f, 0.5f, 1.0f), false};
    lines[4] = {"DEVELOPERS", Names(kTeamRoles.data(), kTeamRoles.size()), ImVec4(0.2f, 0.7f, 1.0f, 1.0f), false};
    lines[7] = {"GRAPHICS ENGINEERS", Names(kTeamRoles.data(), kTeamRoles.size()), ImVec4(1.0f, 0.3f, 0.1f, 1.0f),
                false};
    lines[10] = {"GAME DESIGNERS", Names(kTeamRoles.data(), kTeamRoles.size()), ImVec4(0.6f, 0.3f, 0.9f, 1.0f), false};
    lines[13] = {"MUSIC & SOUND", Names(kSoundRoles.data(), kSoundRoles.size()), ImVec4(0.9f, 0.6f, 0.2f, 1.0f), false};
    lines[16] = {
        "CREATED WITH", {"CMAKE", "GATEWARE", "VULKAN", "C++", "ENTT"}, ImVec4(1.0f, 0.84f, 0.0f, 1.0f), false};
    lines[19] = {"THANK YOU FOR PLAYING!", {}, ImVec4(0.0f, 1.0f, 0.0f, 1.0f), false};
    return lines;
}

}  // namespace UI

// Only the height is passed on; the rain needs no width to set up.
void InitCreditsRain(float height) { creditsRain.Init(height); }
// The height is ignored here, because the rain only needs the width and the frame time to draw.
void RenderCreditsRain(float width, float /*height*/, float frameSeconds) { creditsRain.Render(width, frameSeconds); }

void RenderCreditsScreen(UI::ScreenContext& context) {
    // Static so that PlayHoverSoundOnEntry can compare against last frame's hover state and play
    // its sound only when the pointer first enters BACK.
    static bool backWasHovered = false;
    const float W = context.width;
    const float H = context.height;
    const float s = context.scale;
    entt::registry& registry = *context.registry;
    UI::UIManager& ui = *context.uiManager;

    UI::BeginScreenWindow(context, "Credits Screen", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (!creditsRain.ready) InitCreditsRain(H);
    const float dt = UI::TakeTimeStep(creditsRain.clock);
    RenderCreditsRain(W, H, dt);

    // The first visit creates the state with its defaults. Later visits get the stored state back,
    // which keeps the offset between frames.
    UI::CreditsScrollState& scroll = registry.ctx().emplace<UI::CreditsScrollState>();
    // Auto-scroll runs at half of scrollSpeed. With scrollSpeed 100 and dt 0.02, the offset grows
    // by 1 pixel.
    if (scroll.autoScroll) scroll.scrollOffset += scroll.scrollSpeed * 0.5f * dt;
    // Up and Down add to or take from the auto-scroll. Holding Down at 200 px/s can therefore run
    // the list backwards.
    if (UI::IsKeyDown(context, UTIL::InputCode::UP)) scroll.scrollOffset += kManualScrollSpeed * dt;
    if (UI::IsKeyDown(context, UTIL::InputCode::DOWN)) scroll.scrollOffset -= kManualScrollSpeed * dt;
    // The clamp stops Down from pushing the list below where it starts, at the bottom edge.
    if (scroll.scrollOffset < 0.0f) scroll.scrollOffset = 0.0f;

    // The list starts at the bottom edge and moves up; its length depends on the fonts, so it
    // is measured anew every frame.
    float y = H - scroll.scrollOffset;
    // Sums every advance, gaps included, so the loop ends knowing the full height of the list at
    // the current fonts.
    float total = 0.0f;
    const auto advance = [&](float by) {
        y += by;
        total += by;
    };
    for (const UI::CreditLine& line : UI::BuildCreditLines()) {
        if (line.text[0] != '\0') {
            // A title gets 1.8 * s, a heading with no names below it gets 1.3 * s, and a heading
            // over names gets 1.2 * s.
            const float factor = line.isTitle ? 1.8f * s : (line.names.empty() ? 1.3f * s : 1.2f * s);
            UI::PushScreenFont(line.isTitle ? ui.titleFont : ui.bodyFont, factor);
            const ImVec2 size = ImGui::CalcTextSize(line.text);
            // Lines more than 100 pixels off screen are measured but not drawn. The advance below
            // still runs for them, so the lines after them stay in place.
            if (y > -100.0f && y < H + 100.0f) {
                ImGui::SetCursorPosY(y);
                UI::CentreCursorForItem(W, size.x);
                ImGui::TextColored(line.color, "%s", line.text);
            }
            // A line's height plus a 40 * s gap. The font is popped only after this, because the
            // height was measured while the font was pushed.
            advance(size.y + 40.0f * s);
            UI::PopScreenFont();
        }
        if (!line.names.empty()) {
            UI::PushScreenFont(ui.bodyFont, 0.9f * s);
            for (const char* name : line.names) {
                const ImVec2 size = ImGui::CalcTextSize(name);
                // Names use a smaller 50-pixel margin for culling than headings do.
                if (y > -50.0f && y < H + 50.0f) {
                    ImGui::SetCursorPosY(y);
                    UI::CentreCursorForItem(W, size.x);
                    ImGui::TextColored(ImVec4(0.9f, 0.9f, 0.9f, 1.0f), "%s", name);
                }
                // Each name moves y by its own height plus 20 * s, so a list of five names adds
                // five such steps.
                advance(size.y + 20.0f * s);
            }
            UI::PopScreenFont();
        }
        // Every slot adds 80 * s after it, empty slots included.
        advance(80.0f * s);
    }
    // The list starts at y = H - offset, so its bottom sits at H - offset + total. That bottom is
    // above the top edge exactly when offset > total + H. At that point the scroll restarts from
    // the bottom with auto-scroll on.
    if (scroll.scrollOffset > total + H) {
        scroll.scrollOffset = 0.0f;
        scroll.autoScroll = true;
    }

    UI::PushScreenFont(ui.bodyFont, s);
    // BACK sits at 92% of the height. Its x is half its 200 * s width left of centre.
    ImGui::SetCursorPosY(H * 0.92f);
    ImGui::SetCursorPosX(W * 0.5f - 100.0f * s);
    UI::PushButtonColours(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(0.5f, 0.0f, 0.0f, 1.0f));
    if (ImGui::Button("BACK", ImVec2(200.0f * s, 50.0f * s))) {
        // Resetting here makes the next visit start from the bottom with auto-scroll on.
        scroll.scrollOffset = 0.0f;
        scroll.autoScroll = true;
        UI::PlayClickSound();
        UI::PutGameManagersInMenu(registry);
        ui.state = UI::UIState::MAIN_MENU;
    }
    UI::PlayHoverSoundOnEntry(backWasHovered);
    UI::PopButtonColours();
    UI::PopScreenFont();
    ImGui::End();
}
