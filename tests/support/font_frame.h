#pragma once
// One frame of the screens' texts in the fonts the game loaded, without a renderer: the texts
// measured and drawn at the fonts' own sizes, then the atlas's texture requests taken in as
// the renderer's back end takes them (every pixel of each upload read). Glyphs are rasterised
// in this frame, when they are first needed. Needs a Dear ImGui context with
// ImGuiBackendFlags_RendererHasTextures.
#include <imgui.h>

#include "components/UI.h"

namespace testsupport {

// What the screens write in the menu fonts: the title, the buttons, the figures and every
// letter of the initials.
inline const char* const kScreenTexts[] = {
    "VEXBANE",
    "Play",
    "Options",
    "High Scores",
    "Credits",
    "Exit",
    "PAUSED",
    "CONTINUE",
    "MAIN MENU",
    "GAME OVER",
    "0123456789",
    "SCORE: 12 340",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    ".,:;!?-+%/()'",
};

// Takes in every request the atlas made of its textures this frame; returns a sum of the
// pixels read, which a caller may print so the reads are not optimised away.
inline unsigned TakeTextureRequests() {
    unsigned sum = 0;
    for (ImTextureData* texture : ImGui::GetPlatformIO().Textures) {
        if (texture->Status == ImTextureStatus_WantCreate || texture->Status == ImTextureStatus_WantUpdates) {
            const bool whole = texture->Status == ImTextureStatus_WantCreate;
            const int x0 = whole ? 0 : texture->UpdateRect.x, y0 = whole ? 0 : texture->UpdateRect.y;
            const int w = whole ? texture->Width : texture->UpdateRect.w;
            const int h = whole ? texture->Height : texture->UpdateRect.h;
            for (int y = y0; y < y0 + h; ++y) {
                const unsigned char* row = static_cast<const unsigned char*>(texture->GetPixelsAt(x0, y));
                for (int i = 0; i < w * texture->BytesPerPixel; ++i) sum += row[i];
            }
            texture->SetTexID(static_cast<ImTextureID>(1));
            texture->SetStatus(ImTextureStatus_OK);
        } else if (texture->Status == ImTextureStatus_WantDestroy) {
            texture->SetTexID(ImTextureID_Invalid);
            texture->SetStatus(ImTextureStatus_Destroyed);
        }
    }
    return sum;
}

// One frame in the built-in font and each menu font that loaded.
inline unsigned DrawScreenTexts(const UI::UIManager& ui) {
    ImGui::GetIO().DisplaySize = ImVec2(1280.0f, 720.0f);
    ImGui::NewFrame();
    ImDrawList* drawList = ImGui::GetForegroundDrawList();
    for (ImFont* font : {ui.defaultFont, ui.titleFont, ui.bodyFont}) {
        if (font == nullptr) continue;
        ImGui::PushFont(font, font->LegacySize);
        float y = 0.0f;
        for (const char* text : kScreenTexts) {
            const ImVec2 size = ImGui::CalcTextSize(text);
            drawList->AddText(font, font->LegacySize, ImVec2(0.0f, y), IM_COL32_WHITE, text);
            y += size.y;
        }
        ImGui::PopFont();
    }
    ImGui::Render();
    return TakeTextureRequests();
}

}  // namespace testsupport
