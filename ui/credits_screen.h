#pragma once
// The credits: 22 lines scrolling up over their own digit rain, by themselves and with the
// Up and Down keys, starting again from the bottom once the last line has passed the top.
#include <imgui.h>

#include <array>
#include <vector>

namespace UI {

struct CreditLine {
    const char* text = "";  // empty: a gap
    std::vector<const char*> names;  // drawn under the text
    ImVec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool isTitle = false;  // drawn in the title font
};

// The list, top to bottom.
std::array<CreditLine, 22> BuildCreditLines();

}  // namespace UI

void InitCreditsRain(float height);
void RenderCreditsRain(float width, float height, float frameSeconds);
