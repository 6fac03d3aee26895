// The menu fonts through the game's own LoadFonts, in a Dear ImGui context without a renderer:
// the game's font and one with CFF outlines load at both sizes and draw the screens' texts;
// a font that is missing, refused or not a regular file at all leaves the built-in font with
// one console line naming the file; and the two damages of the game's font that once crashed the start-up (format-12
// character groups past the end of the file, the wrong glyph location format) crash neither
// the loading nor the frames after it; a font whose letters cannot be drawn, or come out
// without ink or without advances, is refused.
#include <gtest/gtest.h>
#include <imgui.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "components/UI.h"
#include "render/menu_fonts.h"
#include "support/damaged_fonts.h"
#include "support/font_frame.h"
#include "support/game_board_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FontBytes;

const fs::path kGameFont = fs::path(VEXBANE_GAME_DIR) / "Fonts/DejaVuSans.ttf";

FontBytes ReadFont(const fs::path& path) {
    const std::string text = testsupport::ReadFile(path);
    return FontBytes(text.begin(), text.end());
}

std::string FallbackLine(const fs::path& path) {
    return "[VulkanRenderer] Font \"" + path.string() + "\" could not be loaded; using the built-in font instead";
}

// The fonts loaded from one file as the renderer's start-up loads them, in a context of their
// own, and one frame of the screens' texts drawn with them.
struct LoadedFonts {
    explicit LoadedFonts(const fs::path& path) : context(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        gametest::ConsoleCapture capture;
        LoadFonts(path.string(), ui);
        console = capture.Lines();
        testsupport::DrawScreenTexts(ui);
    }
    ~LoadedFonts() { ImGui::DestroyContext(context); }
    LoadedFonts(const LoadedFonts&) = delete;
    LoadedFonts& operator=(const LoadedFonts&) = delete;

    ImGuiContext* context;
    UI::UIManager ui;
    std::vector<std::string> console;
};

// The title's letters were drawn from the file at the title's size.
void ExpectTitleLettersDrawn(ImFont* font) {
    ASSERT_NE(font, nullptr);
    ImFontBaked* baked = font->GetFontBaked(72.0f);
    for (char letter : std::string("VEXBANE")) {
        const ImFontGlyph* glyph = baked->FindGlyphNoFallback(static_cast<ImWchar>(letter));
        ASSERT_NE(glyph, nullptr) << letter;
        EXPECT_TRUE(glyph->Visible) << letter;
        EXPECT_GT(glyph->Y1 - glyph->Y0, 30.0f) << letter;
    }
}

TEST(MenuFonts, TrueTypeAndCffFontsLoadAtBothSizesWithoutAWord) {
    for (const fs::path& path : {kGameFont, fs::path(VEXBANE_CFF_FONT)}) {
        SCOPED_TRACE(path.string());
        const FontBytes bytes = ReadFont(path);
        ASSERT_GT(bytes.size(), 1000u);
        LoadedFonts fonts(path);
        EXPECT_TRUE(fonts.console.empty()) << fonts.console.front();
        ASSERT_NE(fonts.ui.defaultFont, nullptr);
        EXPECT_EQ(ImGui::GetIO().FontDefault, fonts.ui.defaultFont);
        ExpectTitleLettersDrawn(fonts.ui.titleFont);
        ASSERT_NE(fonts.ui.bodyFont, nullptr);
        EXPECT_EQ(fonts.ui.titleFont->LegacySize, 72.0f);
        EXPECT_EQ(fonts.ui.bodyFont->LegacySize, 32.0f);
    }
    const FontBytes cff = ReadFont(VEXBANE_CFF_FONT);
    EXPECT_EQ(std::string(cff.begin(), cff.begin() + 4), "OTTO") << "the fixture has CFF outlines";
}

TEST(MenuFonts, AMissingOrRefusedFontLeavesTheBuiltInFontWithOneLine) {
    testsupport::TempFolder folder;
    const FontBytes game = ReadFont(kGameFont);
    FontBytes otherFormat = game;
    otherFormat[0] = 'w', otherFormat[1] = 'O', otherFormat[2] = 'F', otherFormat[3] = 'F';
    // What stands at the font's path. A folder once stopped the game with a read error that
    // named no file; a pipe without a writer would hold up the start for ever.
    enum class Entry { None, File, Folder, Pipe };
    const struct {
        const char* name;
        FontBytes bytes;
        Entry entry;
    } cases[] = {
        {"missing.ttf", {}, Entry::None},
        {"empty.ttf", {}, Entry::File},
        {"tiny.ttf", FontBytes(game.begin(), game.begin() + 64), Entry::File},
        {"text.ttf", FontBytes(4096, 'x'), Entry::File},
        {"other-format.ttf", otherFormat, Entry::File},
        {"folder.ttf", {}, Entry::Folder},
        {"pipe.ttf", {}, Entry::Pipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.path() / c.name;
        switch (c.entry) {
            case Entry::None: break;
            case Entry::File: testsupport::WriteFile(path, std::string(c.bytes.begin(), c.bytes.end())); break;
            case Entry::Folder: fs::create_directory(path); break;
            case Entry::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        }
        LoadedFonts fonts(path);
        EXPECT_NE(fonts.ui.defaultFont, nullptr);
        EXPECT_EQ(fonts.ui.titleFont, nullptr);
        EXPECT_EQ(fonts.ui.bodyFont, nullptr);
        EXPECT_EQ(fonts.console, std::vector<std::string>{FallbackLine(path)});
    }
}

// FreeType sets the damaged 32-bit character map aside and maps the letters with the font's
// 16-bit map, so that font draws as it should. Under the wrong location format it opens the
// font but reads the glyphs from the wrong places, inside the glyph table only: many come
// out empty or fail, and the font is turned away. Neither reads outside the file, not even in
// the frames that draw the screens' texts after. The last two once passed for good fonts and
// showed a menu without a title or labels (glyphs without ink) or with each label's letters
// on top of one another (no advances); they are turned away too.
TEST(MenuFonts, DamagedFontsLoadSafelyAndThoseThatCannotDrawTheLettersAreTurnedAway) {
    testsupport::TempFolder folder;
    const FontBytes game = ReadFont(kGameFont);
    const struct {
        const char* name;
        testsupport::DamagedFont damaged;
        bool loads;
    } cases[] = {
        {"overlong-groups.ttf", testsupport::WithOverlongCharacterGroups(game), true},
        {"short-locations.ttf", testsupport::WithShortGlyphLocations(game), false},
        {"outlines-past-the-end.ttf", testsupport::WithGlyphOutlinesPastTheEnd(game), false},
        {"no-advances.ttf", testsupport::WithoutHorizontalAdvances(game), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.damaged.changes, 0) << "the game's font has the table this damages";
        const fs::path path = folder.path() / c.name;
        testsupport::WriteFile(path, std::string(c.damaged.bytes.begin(), c.damaged.bytes.end()));
        LoadedFonts fonts(path);
        // A second frame draws from what the first put into the atlas.
        testsupport::DrawScreenTexts(fonts.ui);
        EXPECT_NE(fonts.ui.defaultFont, nullptr);
        if (c.loads) {
            EXPECT_TRUE(fonts.console.empty()) << fonts.console.front();
            ExpectTitleLettersDrawn(fonts.ui.titleFont);
            EXPECT_NE(fonts.ui.bodyFont, nullptr);
        } else {
            EXPECT_EQ(fonts.ui.titleFont, nullptr);
            EXPECT_EQ(fonts.ui.bodyFont, nullptr);
            EXPECT_EQ(fonts.console, std::vector<std::string>{FallbackLine(path)});
        }
    }
}

}  // namespace
