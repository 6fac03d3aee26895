// Not built yet: an empty full-screen window stands in for the screen.
#include "ui/screen_style.h"
#include "ui/screens.h"

void RenderPauseMenu(UI::ScreenContext& context) {
  UI::BeginScreenWindow(context, "Pause Menu", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
  ImGui::End();
}
