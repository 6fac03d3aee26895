// The four splash screens: each in its own window and colours, with its texts and the team's
// roles, and a content that fades while the background stays opaque.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/drawn_text.h"
#include "support/screen_world.h"
#include "ui/credited_roles.h"

namespace {

using screentest::ReadWindowDrawing;
using screentest::ScreenWorld;

// One row per splash screen. listsTheTeam decides whether the team's roles or the "STUDIO" text is
// expected under the heading.
struct SplashCase {
    UI::SplashScreen screen;
    const char* window;
    ImVec4 background;
    const char* heading;
    ImVec4 headingColour;  // at full opacity
    bool listsTheTeam;
};

// The window names differ, so the check that only the shown screen's window was drawn can tell the
// four apart.
const SplashCase kScreens[] = {
    {UI::SplashScreen::STUDIO_LOGO,
     "Studio Logo",
     {0.0f, 0.0f, 0.0f, 1.0f},
     "QUILLFEN",
     {0.0f, 1.0f, 0.0f, 1.0f},
     false},
    {UI::SplashScreen::GATEWARE_LOGO,
     "Gateware Logo",
     {0.02f, 0.05f, 0.15f, 1.0f},
     "DEVELOPERS",
     {0.2f, 0.7f, 1.0f, 1.0f},
     true},
    {UI::SplashScreen::VULKAN_LOGO,
     "Vulkan Logo",
     {0.2f, 0.0f, 0.0f, 1.0f},
     "GRAPHICS ENGINEERS",
     {1.0f, 0.2f, 0.1f, 1.0f},
     true},
    {UI::SplashScreen::ENTT_LOGO,
     "EnTT Logo",
     {0.05f, 0.0f, 0.15f, 1.0f},
     "GAME DESIGNERS",
     {0.6f, 0.3f, 0.9f, 1.0f},
     true},
};

// Holds the splash on one screen in its display phase, where the timer leaves the alpha alone.
void ShowSplash(ScreenWorld& world, UI::SplashScreen screen, float alpha) {
    // Every field the timer looks at is set before the passes, so nothing from the previous screen
    // or alpha carries over.
    auto& splash = world.registry.ctx().emplace<UI::SplashScreenManager>();
    splash.currentScreen = screen;
    splash.fadingIn = false;
    splash.fadingOut = false;
    splash.timer = 0.0f;
    splash.alpha = alpha;
    world.Pass();
    world.Pass();  // the first may grow the font atlas, see ReadWindowDrawing
}

// Colours are compared as packed ImU32, exactly as the draw list stores them. Opacity is the alpha
// byte, so alpha 0.5 packs to 128 (0.5 × 255 + 0.5, truncated).
ImU32 Colour(const ImVec4& colour) { return ImGui::ColorConvertFloat4ToU32(colour); }
int Opacity(ImU32 colour) { return static_cast<int>(colour >> IM_COL32_A_SHIFT); }

TEST(SplashScreens, EachScreenWritesItsHeadingTheTeamAndTheHintInAWindowOfItsOwn) {
    ScreenWorld world;
    for (const SplashCase& c : kScreens) {
        ShowSplash(world, c.screen, 1.0f);
        // For each screen shown, exactly one window of the four must have been drawn: its own.
        for (const SplashCase& other : kScreens) {
            EXPECT_EQ(screentest::WindowWasDrawn(other.window), other.screen == c.screen)
                << c.window << " / " << other.window;
        }
        const screentest::WindowDrawing drawing = ReadWindowDrawing(c.window);
        EXPECT_NE(drawing.Find(c.heading, Colour(c.headingColour)), nullptr) << drawing.AllTexts();
        EXPECT_NE(drawing.Find("Press SPACE to skip"), nullptr) << drawing.AllTexts();
        if (c.listsTheTeam) {
            for (const char* role : UI::kTeamRoles) EXPECT_NE(drawing.Find(role), nullptr) << c.window << ": " << role;
        } else {
            EXPECT_NE(drawing.Find("STUDIO"), nullptr) << drawing.AllTexts();
        }
    }
    // No dispatch line was written across all the passes, so the splash is drawn outside the
    // screen dispatch.
    EXPECT_EQ(world.CountLinesWith("Rendering screen: "), 0) << "the splash is no screen of the dispatch";
}

TEST(SplashScreens, TheContentFadesWithTheAlphaWhileTheBackgroundStaysOpaque) {
    ScreenWorld world;
    for (const SplashCase& c : kScreens) {
        // At alpha 0 the heading is not looked for; only the opacity bounds below are checked.
        for (const float alpha : {0.0f, 0.5f, 1.0f}) {
            ShowSplash(world, c.screen, alpha);
            const screentest::WindowDrawing drawing = ReadWindowDrawing(c.window);
            // The background fill must keep its full-opacity colour at every alpha, 0 included.
            EXPECT_FALSE(drawing.ShapeVertices(Colour(c.background)).empty()) << c.window << " at " << alpha;
            ImVec4 heading = c.headingColour;
            heading.w = alpha;
            if (alpha > 0.0f) {
                EXPECT_NE(drawing.Find(c.heading, Colour(heading)), nullptr) << c.window << " at " << alpha;
            }
            // Texts, glow copies and decoration alike, nothing but the window's own frame is more
            // opaque than the fade.
            const int limit = Opacity(Colour(heading));
            for (const screentest::DrawnText& text : drawing.texts) {
                EXPECT_LE(Opacity(text.colour), limit) << c.window << " at " << alpha << ": " << text.text;
            }
            // Only the background fill and the window border may exceed the limit. At alpha 0
            // every other vertex must be fully transparent.
            const ImU32 border = ImGui::GetColorU32(ImGuiCol_Border);
            int tooOpaque = 0;
            for (const ImDrawVert& vertex : drawing.shapes) {
                if (vertex.col != Colour(c.background) && vertex.col != border && Opacity(vertex.col) > limit)
                    ++tooOpaque;
            }
            EXPECT_EQ(tooOpaque, 0) << c.window << " at " << alpha;
        }
    }
}

}  // namespace
