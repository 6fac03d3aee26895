// The four splash screens: each in its own window and colours, with its texts and the team's
// roles, and a content that fades while the background stays opaque.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_world.h"
#include "ui/credited_roles.h"

namespace {

using screentest::ScreenWorld;

struct SplashCase {
  UI::SplashScreen screen;
  const char* window;
  ImVec4 background;
  const char* heading;
  ImVec4 headingColour;  // at full opacity
  bool listsTheTeam;
};

const SplashCase kScreens[] = {
    {UI::SplashScreen::STUDIO_LOGO, "Studio Logo", {0.0f, 0.0f, 0.0f, 1.0f}, "QUILLFEN", {0.0f, 1.0f, 0.0f, 1.0f}, false},
    {UI::SplashScreen::GATEWARE_LOGO, "Gateware Logo", {0.02f, 0.05f, 0.15f, 1.0f}, "DEVELOPERS",
     {0.2f, 0.7f, 1.0f, 1.0f}, true},
    {UI::SplashScreen::VULKAN_LOGO, "Vulkan Logo", {0.2f, 0.0f, 0.0f, 1.0f}, "GRAPHICS ENGINEERS",
     {1.0f, 0.2f, 0.1f, 1.0f}, true},
    {UI::SplashScreen::ENTT_LOGO, "EnTT Logo", {0.05f, 0.0f, 0.15f, 1.0f}, "GAME DESIGNERS",
     {0.6f, 0.3f, 0.9f, 1.0f}, true},
};

// Holds the splash on one screen in its display phase, where the timer leaves the alpha alone.
void ShowSplash(ScreenWorld& world, UI::SplashScreen screen, float alpha) {
  auto& splash = world.registry.ctx().emplace<UI::SplashScreenManager>();
  splash.currentScreen = screen;
  splash.fadingIn = false;
  splash.fadingOut = false;
  splash.timer = 0.0f;
  splash.alpha = alpha;
  world.Pass();
}

// The colours of every vertex the window drew, opacity included.
std::vector<ImU32> VertexColours(const char* windowName) {
  std::vector<ImU32> colours;
  ImGuiWindow* window = ImGui::FindWindowByName(windowName);
  if (window == nullptr) return colours;
  for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) colours.push_back(vertex.col);
  return colours;
}

bool HasColour(const std::vector<ImU32>& colours, const ImVec4& colour) {
  const ImU32 wanted = ImGui::ColorConvertFloat4ToU32(colour);
  for (ImU32 c : colours)
    if (c == wanted) return true;
  return false;
}

// Whether any vertex has the colour's red, green and blue at a higher opacity than its own.
bool HasColourMoreOpaque(const std::vector<ImU32>& colours, const ImVec4& colour) {
  const ImU32 wanted = ImGui::ColorConvertFloat4ToU32(colour);
  for (ImU32 c : colours) {
    if ((c & ~IM_COL32_A_MASK) == (wanted & ~IM_COL32_A_MASK) && (c >> IM_COL32_A_SHIFT) > (wanted >> IM_COL32_A_SHIFT))
      return true;
  }
  return false;
}

TEST(SplashScreens, EachScreenWritesItsHeadingTheTeamAndTheHintInAWindowOfItsOwn) {
  ScreenWorld world;
  world.captureTexts = true;
  for (const SplashCase& c : kScreens) {
    ShowSplash(world, c.screen, 1.0f);
    for (const SplashCase& other : kScreens) {
      EXPECT_EQ(screentest::WindowWasDrawn(other.window), other.screen == c.screen) << c.window << " / " << other.window;
    }
    const std::string& texts = world.drawnTexts;
    EXPECT_NE(texts.find(c.heading), std::string::npos) << texts;
    EXPECT_NE(texts.find("Press SPACE to skip"), std::string::npos) << texts;
    if (c.listsTheTeam) {
      for (const char* role : UI::kTeamRoles) EXPECT_NE(texts.find(role), std::string::npos) << c.window << ": " << role;
    } else {
      EXPECT_NE(texts.find("STUDIO"), std::string::npos) << texts;
    }
  }
  EXPECT_EQ(world.CountLinesWith("Rendering screen: "), 0) << "the splash is no screen of the dispatch";
}

TEST(SplashScreens, TheContentFadesWithTheAlphaWhileTheBackgroundStaysOpaque) {
  ScreenWorld world;
  for (const SplashCase& c : kScreens) {
    for (const float alpha : {0.0f, 0.5f, 1.0f}) {
      ShowSplash(world, c.screen, alpha);
      const std::vector<ImU32> colours = VertexColours(c.window);
      EXPECT_TRUE(HasColour(colours, c.background)) << c.window << " at " << alpha;
      ImVec4 heading = c.headingColour;
      heading.w = alpha;
      if (alpha > 0.0f) {
        EXPECT_TRUE(HasColour(colours, heading)) << c.window << " at " << alpha;
      }
      EXPECT_FALSE(HasColourMoreOpaque(colours, heading)) << c.window << " at " << alpha;
    }
  }
}

}  // namespace
