#pragma once
// The screens' fonts: the UI library's built-in font and the menu font file at the two sizes
// the screens draw it. Needs a Dear ImGui context and nothing of Vulkan.
//
// The font file comes from the game folder and may be damaged: it is read by the library's
// FreeType loader, which opens untrusted fonts safely. In this version of the library glyphs
// are rasterised lazily, when text is first measured or drawn, so a font that opens can still
// meet a damaged glyph later (the loader then leaves that glyph out): the letters the screens
// write are rasterised here, while the font can still be turned away.
#include <string>
#include <vector>

namespace UI {
struct UIManager;
}

// Adds the built-in font (the atlas's default and ui.defaultFont), then the font file at 72 px
// (ui.titleFont) and 32 px (ui.bodyFont). A file that is missing, unreadable or not a regular
// file, that the loader turns away, or in which a letter or figure the screens write cannot
// be rasterised, or comes out without ink or without an advance, leaves both null, so the
// screens use the built-in font, and writes one console line naming the file.
void LoadFonts(const std::string& fontPath, UI::UIManager& ui);

// The same with the file's bytes already read; fontPath only names the file in that line.
void LoadFonts(const std::vector<unsigned char>& font, const std::string& fontPath, UI::UIManager& ui);
