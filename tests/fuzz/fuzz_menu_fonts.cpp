// The menu fonts as the game loads and draws them: the bytes given as the font file go through
// the game's LoadFonts (the UI library with its FreeType loader, at the screens' 72 and 32 px),
// then a frame measures and draws the screens' texts, which rasterises their glyphs, and the
// atlas's texture uploads are read as a renderer reads them. Nothing may read outside the
// bytes; the built-in font is always there, both menu fonts load or neither does, and a font
// turned away says so in one console line.
#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "components/UI.h"
#include "fuzz_check.h"
#include "render/menu_fonts.h"
#include "support/font_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> font(data, data + size);
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;

    std::ostringstream console;
    std::streambuf* const standardOutput = std::cout.rdbuf(console.rdbuf());
    UI::UIManager ui;
    LoadFonts(font, "../Fonts/fuzzed.ttf", ui);
    std::cout.rdbuf(standardOutput);

    FUZZ_CHECK(ui.defaultFont != nullptr);
    FUZZ_CHECK((ui.titleFont == nullptr) == (ui.bodyFont == nullptr));
    const std::string line =
        "[VulkanRenderer] Font \"../Fonts/fuzzed.ttf\" could not be loaded; using the built-in font instead\n";
    FUZZ_CHECK(console.str() == (ui.titleFont == nullptr ? line : std::string()));

    // Twice: the second frame draws from glyphs already in the atlas.
    for (int frame = 0; frame < 2; ++frame) testsupport::DrawScreenTexts(ui);
    ImGui::DestroyContext(context);
    return 0;
}
