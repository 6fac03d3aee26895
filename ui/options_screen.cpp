// The options screen: the starting virus level, the fall speed and the music of the next
// game, over a digit rain of its own; START begins that game, BACK returns to the menu.
#include <cstdio>
#include <iostream>

#include "components/UI.h"
#include "game/packet_control.h"
#include "ui/rain_background.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

// The arrows keep the level within 1 to 20.
constexpr int kMinVirusLevel = 1;
constexpr int kMaxVirusLevel = 20;
// Same as the top level, so each level lights exactly one more segment.
constexpr int kLevelSegments = 20;
constexpr int kLastChoice = 2;  // the speed and music rows offer the values 0 to 2

constexpr ImU32 kRedText = IM_COL32(255, 0, 0, 255);
constexpr ImU32 kLevelNumberColour = IM_COL32(0, 255, 0, 255);
constexpr ImU32 kChosenColour = IM_COL32(255, 200, 0, 255);
constexpr ImU32 kNotChosenColour = IM_COL32(150, 150, 150, 255);
constexpr ImU32 kBarColour = IM_COL32(40, 40, 40, 255);
constexpr ImU32 kLitTop = IM_COL32(255, 50, 50, 255);
constexpr ImU32 kLitBottom = IM_COL32(200, 0, 0, 255);
constexpr ImU32 kLitOutline = IM_COL32(255, 100, 100, 180);
constexpr ImU32 kUnlitColour = IM_COL32(80, 80, 80, 255);

// The screen's buttons, each with its own hover flag.
enum Button { VIRUS_DOWN, VIRUS_UP, SPEED_DOWN, SPEED_UP, MUSIC_DOWN, MUSIC_UP, START, BACK, BUTTON_COUNT };

// Kept for the whole run, separate from the main menu's rain, so each screen's rain keeps its own
// lines and clock.
UI::RainBackground optionsRain;

// Turns a packed colour into the ImVec4 form that TextColored takes.
ImVec4 Colour(ImU32 packed) { return ImGui::ColorConvertU32ToFloat4(packed); }

// The screen's own scale: the mean of the width and height ratios to 1920 by 1080.
float OptionsFactor(float width, float height) { return (width / 1920.0f + height / 1080.0f) * 0.5f; }

// An arrow that moves the value one step; the values are clamped, so at the ends it does
// nothing and plays nothing.
void ArrowButton(const char* id, float side, int32_t& value, int step, int low, int high, bool& wasHovered) {
    if (ImGui::Button(id, ImVec2(side, side))) {
        const int next = value + step;
        // Example: value 20 with step +1 gives 21, which is outside 1 to 20, so the value stays at
        // 20.
        if (next >= low && next <= high) {
            UI::PlayClickSound();
            value = next;
        }
    }
    UI::PlayHoverSoundOnEntry(wasHovered);
}

void RowLabel(float W, float y, const char* label) {
    // The x comes from the text width in the font pushed at the time, and only then is y set.
    UI::CentreCursorForText(W, label);
    ImGui::SetCursorPosY(y);
    ImGui::TextColored(Colour(kRedText), "%s", label);
}

// Twenty segments across the bar, the first `level` of them lit. Corners are window-local.
void DrawLevelBar(float left, float top, float width, float height, float inset, int level) {
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    // The draw list works in screen coordinates, so the window-local corners are shifted by the
    // window's position.
    const ImVec2 origin = ImGui::GetWindowPos();
    const float x = origin.x + left;
    const float y = origin.y + top;
    drawList.AddRectFilled(ImVec2(x, y), ImVec2(x + width, y + height), kBarColour, 0.0f);
    // Example: W = 1920 gives a bar of 288 pixels and segments of 14.4; inset trims every side,
    // leaving a gap of 2 * inset between neighbours.
    const float segment = width / kLevelSegments;
    for (int i = 0; i < kLevelSegments; ++i) {
        const ImVec2 min(x + i * segment + inset, y + inset);
        const ImVec2 max(x + (i + 1) * segment - inset, y + height - inset);
        // Example: level 5 lights segments 0 to 4 and leaves 15 grey.
        if (i < level) {
            drawList.AddRectFilledMultiColor(min, max, kLitTop, kLitTop, kLitBottom, kLitBottom);
            drawList.AddRect(min, max, kLitOutline, 0.0f, 0, 1.0f);
        } else {
            drawList.AddRectFilled(min, max, kUnlitColour, 0.0f);
        }
    }
}

void VirusLevelRow(float W, float H, float F, float A, int32_t& level, bool* wasHovered) {
    RowLabel(W, H * 0.25f, "VIRUS LEVEL");
    const float y0 = H * 0.30f;
    char number[8];
    // Two digits with a leading zero, such as "07". Eight bytes are enough for the range 1 to 20.
    std::snprintf(number, sizeof number, "%02d", level);
    const ImVec2 numberSize = ImGui::CalcTextSize(number);
    const float B = W * 0.15f;
    const float Bh = H * 0.025f;
    // Starts the row half of its estimated width left of the centre: the arrows, the bar, the
    // number and W * 0.04 of spacing.
    const float x0 = W * 0.5f - (B + A + numberSize.x + A + W * 0.04f) * 0.5f;

    UI::PushButtonColours(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(0.5f, 0.0f, 0.0f, 1.0f));
    ImGui::SetCursorPos(ImVec2(x0, y0));
    ArrowButton("<##virus", A, level, -1, kMinVirusLevel, kMaxVirusLevel, wasHovered[VIRUS_DOWN]);

    const float bx = x0 + A + W * 0.01f;
    // Centres the bar on the arrows' height. Example: at H = 1080, A is 43.2 and Bh is 27, so the
    // bar sits 8.1 pixels below the arrows' top.
    DrawLevelBar(bx, y0 + (A - Bh) * 0.5f, B, Bh, F, level);

    const float numberX = bx + B + W * 0.01f;
    ImGui::SetCursorPos(ImVec2(numberX, y0 + (A - numberSize.y) * 0.5f));
    ImGui::TextColored(Colour(kLevelNumberColour), "%s", number);
    ImGui::SameLine();
    // Overrides the position SameLine chose, putting the right arrow W * 0.01 past the number.
    ImGui::SetCursorPos(ImVec2(numberX + numberSize.x + W * 0.01f, y0));
    ArrowButton(">##virus", A, level, +1, kMinVirusLevel, kMaxVirusLevel, wasHovered[VIRUS_UP]);
    UI::PopButtonColours();
}

// One of the rows that picks among three named values. The index of the chosen name equals the
// value in the options.
struct ChoiceRow {
    const char* label;
    float labelY;  // fractions of the height
    float controlsY;
    const char* choices[3];
    float step;  // fraction of the width between the choices' left edges
    const char* leftId;
    const char* rightId;
    Button leftButton;
    Button rightButton;
};

// LOW, MED and HI stand for the speed values 0, 1 and 2, and PULSE, DRIFT and OFF for the music
// values.
constexpr ChoiceRow kSpeedRow{"SPEED",    0.40f,      0.45f,   {"LOW", "MED", "HI"}, 0.06f, "<##speed",
                              ">##speed", SPEED_DOWN, SPEED_UP};
constexpr ChoiceRow kMusicRow{"MUSIC TYPE", 0.55f,      0.60f,   {"PULSE", "DRIFT", "OFF"}, 0.08f, "<##music",
                              ">##music",   MUSIC_DOWN, MUSIC_UP};

void DrawChoiceRow(const ChoiceRow& row, float W, float H, float A, int32_t& value, bool* wasHovered) {
    RowLabel(W, H * row.labelY, row.label);
    const float y = H * row.controlsY;
    const float D = W * row.step;
    ImVec2 sizes[3];
    for (int k = 0; k < 3; ++k) sizes[k] = ImGui::CalcTextSize(row.choices[k]);
    // The estimated width that centres the row: both arrows, the three names, two steps and W *
    // 0.04 of spacing.
    const float total = sizes[0].x + A + sizes[1].x + sizes[2].x + A + 2.0f * D + W * 0.04f;
    const float x0 = W * 0.5f - total * 0.5f;

    UI::PushButtonColours(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(0.5f, 0.0f, 0.0f, 1.0f));
    ImGui::SetCursorPos(ImVec2(x0, y));
    ArrowButton(row.leftId, A, value, -1, 0, kLastChoice, wasHovered[row.leftButton]);
    for (int k = 0; k < 3; ++k) {
        // Choice k starts k * D after the first one. Example: W = 1920 with the speed row's 0.06
        // gives D = 115.2.
        ImGui::SetCursorPos(ImVec2(x0 + A + W * 0.02f + k * D, y + (A - sizes[k].y) * 0.5f));
        // The highlight follows the stored value, so it changes on the frame the arrow is clicked.
        ImGui::TextColored(Colour(value == k ? kChosenColour : kNotChosenColour), "%s", row.choices[k]);
    }
    ImGui::SameLine();
    // The right arrow sits one more step, 3 * D, past the first choice.
    ImGui::SetCursorPos(ImVec2(x0 + A + W * 0.02f + 3.0f * D, y));
    ArrowButton(row.rightId, A, value, +1, 0, kLastChoice, wasHovered[row.rightButton]);
    UI::PopButtonColours();
}

void StartGame(entt::registry& registry, const UI::OptionsState& options) {
    UI::PlayClickSound();
    std::cout << "START Button Pressed - Starting game with settings:" << std::endl;
    // The logged count is 4 * level + 2: level 1 gives 6 viruses and level 20 gives 82.
    std::cout << "  Virus Level: " << options.virusLevel << " (" << 4 * options.virusLevel + 2 << " viruses)"
              << std::endl;
    std::cout << "  Speed: " << options.speed << " (multiplier: " << SpeedFactor(options.speed) << ")" << std::endl;
    std::cout << "  Music: " << options.musicType << std::endl;
    // The same event that the main menu's Play button sends.
    registry.ctx().get<entt::dispatcher>().trigger(UI::PlayButtonPressed{});
}

void BackToMenu(UI::ScreenContext& context) {
    UI::PlayClickSound();
    std::cout << "BACK Button Pressed - Returning to main menu" << std::endl;
    // Puts back the main-menu tag that the menu's OpenScreen removed, and logs the line when it
    // has to add it.
    UI::PutGameManagersInMenu(*context.registry, "Adding MainMenu tag back to GameManager");
    context.uiManager->state = UI::UIState::MAIN_MENU;
}

}  // namespace

void InitOptionsRain(float height) { optionsRain.Init(height); }
void RenderOptionsRain(float width, float step) { optionsRain.Render(width, step); }

void RenderOptionsScreen(UI::ScreenContext& context) {
    // Indexed by the Button enum, and shared by all rows; each row uses its own entries.
    static bool buttonWasHovered[BUTTON_COUNT] = {};
    const float W = context.width;
    const float H = context.height;
    // Example: 1920 by 1080 gives 1, and 1280 by 720 gives (0.667 + 0.667) / 2, about 0.667. It
    // scales the fonts and also serves as the level bar's segment inset.
    const float F = OptionsFactor(W, H);
    UI::UIManager& ui = *context.uiManager;
    entt::registry& registry = *context.registry;

    UI::BeginScreenWindow(context, "Options Screen", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (!optionsRain.ready) InitOptionsRain(H);
    RenderOptionsRain(W, UI::TakeTimeStep(optionsRain.clock));

    // Made by the first visit and kept for the rest of the run.
    UI::OptionsState& options = registry.ctx().emplace<UI::OptionsState>(UI::OptionsState{1, 1, 0});

    UI::PushScreenFont(ui.titleFont, F);
    ImGui::SetCursorPosY(H * 0.1f);
    UI::CentredText(W, "GAME OPTIONS", Colour(kRedText));
    UI::PopScreenFont();
    ImGui::Spacing();
    ImGui::Spacing();

    UI::PushScreenFont(ui.bodyFont, F);
    // The side of every square arrow button, 4% of the height.
    const float A = H * 0.04f;
    VirusLevelRow(W, H, F, A, options.virusLevel, buttonWasHovered);
    DrawChoiceRow(kSpeedRow, W, H, A, options.speed, buttonWasHovered);
    DrawChoiceRow(kMusicRow, W, H, A, options.musicType, buttonWasHovered);
    UI::PopScreenFont();

    UI::PushScreenFont(ui.bodyFont, F);
    UI::PushButtonColours(ImVec4(0.0f, 1.0f, 0.0f, 1.0f), ImVec4(0.5f, 0.5f, 0.0f, 1.0f));
    const ImVec2 buttonSize(W * 0.12f, H * 0.06f);
    ImGui::SetCursorPosY(H * 0.82f);
    // START ends W * 0.01 left of the centre and BACK starts W * 0.01 right of it, leaving a gap
    // of 2% of the width.
    ImGui::SetCursorPosX(W * 0.5f - W * 0.12f - W * 0.01f);
    if (ImGui::Button("START", buttonSize)) StartGame(registry, options);
    UI::PlayHoverSoundOnEntry(buttonWasHovered[START]);
    ImGui::SameLine();
    ImGui::SetCursorPosX(W * 0.5f + W * 0.01f);
    if (ImGui::Button("BACK", buttonSize)) BackToMenu(context);
    UI::PlayHoverSoundOnEntry(buttonWasHovered[BACK]);
    UI::PopButtonColours();
    UI::PopScreenFont();
    ImGui::End();
}
