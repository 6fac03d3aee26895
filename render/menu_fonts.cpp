#include "render/menu_fonts.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/file_read.h"
#include "platform/terminal_text.h"
#include "components/UI.h"

namespace {

constexpr float kTitlePixels = 72.0f;
constexpr float kBodyPixels = 32.0f;
// The letters and figures the screens write in the menu font.
constexpr const char* kScreenLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Null when the loader cannot open the bytes as a font. The atlas keeps a copy of its own.
ImFont* AddMenuFont(const std::vector<unsigned char>& font, const std::string& name, float pixels) {
    ImFontConfig config;
    // A font the loader refuses gives a null font instead of the library's error.
    config.Flags |= ImFontFlags_NoLoadError;
    config.FontDataOwnedByAtlas = false;
    // Light hinting snaps the outlines to the pixel grid vertically only, so the letters stay
    // about as full as the old reader drew them; the font's own hinting thins small letters,
    // and no hinting at all blurs them. It does not keep the advances fractional: under any
    // hinting the loader rounds every advance to whole pixels (at 32 px "a" is 17 px, "W" 27).
    config.FontLoaderFlags = ImGuiFreeTypeLoaderFlags_LightHinting;
    std::snprintf(config.Name, sizeof config.Name, "%s", name.c_str());
    void* bytes = const_cast<unsigned char*>(font.data());
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(bytes, static_cast<int>(font.size()), pixels, &config);
}

// Whether every letter the screens write has a glyph the loader can rasterise at the font's
// size, with ink and an advance. Glyphs are otherwise loaded when first drawn, and a damaged
// font that opens (say, one whose glyph locations are read in the wrong format) can fail them
// one by one: asked here, it is turned away before the menu would show its title with letters
// missing. Two damages give every glyph and still draw nothing readable: outlines the loader
// cannot find give empty glyphs (no bitmap, so not Visible), and the menu would come up
// without a word on it; no horizontal advances give glyphs that leave the pen where it was,
// and each label would be drawn letter upon letter. Every letter and figure probed has ink
// and width in a good font.
bool DrawsTheScreensLetters(ImFont* font) {
    ImFontBaked* baked = font->GetFontBaked(font->LegacySize);
    if (baked == nullptr) return false;
    for (const char* letter = kScreenLetters; *letter != '\0'; ++letter) {
        const ImFontGlyph* glyph = baked->FindGlyphNoFallback(static_cast<ImWchar>(*letter));
        if (glyph == nullptr || !glyph->Visible || glyph->AdvanceX <= 0.0f) return false;
    }
    return true;
}

}  // namespace

void LoadFonts(const std::string& fontPath, UI::UIManager& ui) {
    // Read once: both sizes are made from the same bytes. A file that cannot be read (missing,
    // a folder, a pipe) is left empty, so it counts as a font the loader turns away.
    std::string text;
    ReadWholeFile(fontPath, text);
    const std::vector<unsigned char> font(text.begin(), text.end());
    LoadFonts(font, fontPath, ui);
}

void LoadFonts(const std::vector<unsigned char>& font, const std::string& fontPath, UI::UIManager& ui) {
    ImGuiIO& io = ImGui::GetIO();
    ImFont* builtIn = io.Fonts->AddFontDefault();
    io.FontDefault = builtIn;
    ui.defaultFont = builtIn;
    ui.titleFont = ui.bodyFont = nullptr;
    // The library takes the size as an int and treats 100 bytes or fewer as a caller's mistake
    // rather than a bad font, so such files are turned away here.
    if (font.size() > 100 && font.size() <= static_cast<std::size_t>(INT_MAX)) {
        const std::string name = std::filesystem::path(fontPath).filename().string();
        ImFont* title = AddMenuFont(font, name, kTitlePixels);
        ImFont* body = title != nullptr ? AddMenuFont(font, name, kBodyPixels) : nullptr;
        if (body != nullptr && DrawsTheScreensLetters(title) && DrawsTheScreensLetters(body)) {
            ui.titleFont = title;
            ui.bodyFont = body;
        } else {
            if (title != nullptr) io.Fonts->RemoveFont(title);
            if (body != nullptr) io.Fonts->RemoveFont(body);
        }
    }
    if (ui.titleFont == nullptr) {
        std::cout << "[VulkanRenderer] Font \"" << VisiblyEscaped(fontPath)
                  << "\" could not be loaded; using the built-in font instead" << std::endl;
    }
}
