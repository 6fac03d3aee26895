#pragma once
// What every screen does the same way, each in one place: the full-screen window, fonts at
// their loaded size scaled by the window font scale, horizontal centring, the button colours,
// and the hover and click sounds. Screens call these instead of repeating them.
#include <imgui.h>

#include "ui/screen_context.h"

namespace UI {

// No title bar, resizing, moving, scroll bar, collapsing or saved settings (0x12F).
constexpr ImGuiWindowFlags kScreenWindowFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                                ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;

// Opens the screen's window over the whole client area in its background colour. The window
// name is an identifier only. The screen closes it with ImGui::End.
void BeginScreenWindow(const ScreenContext& context, const char* name, const ImVec4& background);

// Pushes a font at the size it was loaded with (a missing font keeps the current one) and
// sets the window font scale to factor. PopScreenFont puts the scale back to 1 and pops.
void PushScreenFont(ImFont* font, float factor);
void PopScreenFont();

// Moves the cursor so that the text (in the font and scale in effect), or an item of the
// given width, sits in the middle of a window `width` pixels wide.
void CentreCursorForText(float width, const char* text);
void CentreCursorForItem(float width, float itemWidth);
// One line of text in the middle of the window, in the given colour or the style's own.
void CentredText(float width, const char* text);
void CentredText(float width, const char* text, const ImVec4& colour);
// A centred line of a figure: format holds one %d for value.
void CentredNumber(float width, const char* format, int value, const ImVec4& colour);

// A group of buttons: transparent fill, and the screen's own hovered and pressed colours.
void PushButtonColours(const ImVec4& hovered, const ImVec4& pressed);
void PopButtonColours();

// Call right after a button: plays the hover sound when the pointer has just entered it.
// Each button keeps its own flag for the whole run.
void PlayHoverSoundOnEntry(bool& wasHovered);
// The sound of a pressed button.
void PlayClickSound();

// Back to the menus: every game manager loses the game-over and pause tags and carries the
// main-menu tag. addedLine, when given, is written each time a tag has to be added.
void PutGameManagersInMenu(entt::registry& registry, const char* addedLine = nullptr);

// True when the key (UTIL::InputCode) is held on the screens' input.
bool IsKeyDown(const ScreenContext& context, int keyCode);

// The clock of one animation: the UI time and frame number of the animation's previous frame.
struct AnimationClock {
    static constexpr int kNoFrame = -2;  // before the first frame; one past it, -1, is no frame number either
    float lastTime = 0.0f;
    int lastFrame = kNoFrame;
};

// Seconds of UI clock since the animation's previous frame, and the clock moved on to this
// frame. When the previous frame was not the UI frame just before this one, the screen has
// been away (or this is its first frame ever): the step is 0, so the animation takes up where
// the player last saw it instead of jumping by the whole time it was not drawn.
float TakeTimeStep(AnimationClock& clock);

}  // namespace UI
