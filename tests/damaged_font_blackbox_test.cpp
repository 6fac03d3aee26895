// The real game with a damaged copy of its menu font in its folder, on a display of its own:
// the two damages that once ended the game with a crash before its menu (format-12 character
// groups past the end of the file, the wrong glyph location format). The game still reaches
// its main menu, whose picture is kept in the build folder, and "Exit" ends it with status 0.
// The first font still draws its letters and is used; the second cannot draw them, and the
// game says once that it uses its built-in font instead. So it does, and gets as far, with a
// folder in place of the font, which once stopped the game with a read error naming no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/damaged_fonts.h"
#include "support/driven_game.h"

namespace {

using testsupport::DrivenGame;
using testsupport::Picture;
using testsupport::ScreenLayout;

TEST(DamagedFontBlackBox, TheGameReachesItsMenuAndExits) {
    testsupport::PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", display.name().c_str(), 1);
    const std::string text = testsupport::ReadFile(std::string(VEXBANE_GAME_DIR) + "/Fonts/DejaVuSans.ttf");
    const testsupport::FontBytes font(text.begin(), text.end());
    const struct {
        const char* picture;
        testsupport::DamagedFont damaged;
        bool folder;
        bool used;
    } cases[] = {
        {"main_menu_overlong_character_groups.png", testsupport::WithOverlongCharacterGroups(font), false, true},
        {"main_menu_short_glyph_locations.png", testsupport::WithShortGlyphLocations(font), false, false},
        {"main_menu_font_folder.png", {}, true, false},
    };
    const std::string fallback =
        "[VulkanRenderer] Font \"../Fonts/DejaVuSans.ttf\" could not be loaded; using the built-in font instead\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        testsupport::GameFolderCopy folder;
        const std::filesystem::path fontPath = folder.root() / "Fonts/DejaVuSans.ttf";
        if (c.folder) {
            std::filesystem::remove(fontPath);
            std::filesystem::create_directory(fontPath);
        } else {
            ASSERT_GT(c.damaged.changes, 0);
            testsupport::WriteFile(fontPath, std::string(c.damaged.bytes.begin(), c.damaged.bytes.end()));
        }
        DrivenGame game(folder);
        ASSERT_TRUE(game.FindWindow()) << game.Diagnostics();
        const ScreenLayout layout = game.Layout();
        ASSERT_TRUE(game.SkipSplash()) << game.Diagnostics();
        ASSERT_TRUE(game.AwaitFrames(5, "MAIN_MENU")) << game.Diagnostics();
        Picture menu;
        ASSERT_TRUE(game.Screenshot(c.picture, menu)) << game.Diagnostics();
        // The red title, large in the menu font, small in the built-in one.
        const int title = menu.Count({255, 0, 0}, 4, layout.H * 0.25f, layout.H * 0.4f);
        if (c.used) {
            EXPECT_GT(title, 1000);
        } else {
            EXPECT_GT(title, 50);
            EXPECT_LT(title, 1000);
        }
        ASSERT_TRUE(game.ExitFromTheMenu(layout));
        EXPECT_EQ(game.Errors(), "");
        const std::string output = game.Output();
        const std::size_t line = output.find(fallback);
        EXPECT_EQ(line != std::string::npos, !c.used) << game.Diagnostics();
        if (line != std::string::npos) { EXPECT_EQ(output.find(fallback, line + 1), std::string::npos) << "said once"; }
    }
}

}  // namespace
