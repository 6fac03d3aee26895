// Not built yet: an empty full-screen window stands in for the screen.
#include "ui/screen_style.h"
#include "ui/screens.h"

void RenderWinLevelScreen(UI::ScreenContext& context) {
  UI::BeginScreenWindow(context, "Game Over", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
  ImGui::End();
}
