// The splash sequence: four screens, each fading in, staying and fading out; Space, Escape or
// Enter skips the rest.
#include <algorithm>
#include <iostream>

#include "components/UI.h"
#include "components/UTIL.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

UI::SplashScreen NextScreen(UI::SplashScreen screen) {
  return static_cast<UI::SplashScreen>(static_cast<int32_t>(screen) + 1);
}

}  // namespace

void AdvanceSplashTimer(entt::registry& registry, float seconds) {
  UI::SplashScreenManager& splash = registry.ctx().emplace<UI::SplashScreenManager>();
  splash.timer += seconds;
  if (splash.fadingIn) {
    splash.alpha = std::min(splash.timer / splash.fadeInDuration, 1.0f);
    if (splash.timer >= splash.fadeInDuration) {
      splash.fadingIn = false;
      splash.timer = 0.0f;
    }
  } else if (splash.fadingOut) {
    splash.alpha = std::max(1.0f - splash.timer / splash.fadeOutDuration, 0.0f);
    if (splash.timer >= splash.fadeOutDuration) {
      splash.currentScreen = NextScreen(splash.currentScreen);
      if (splash.currentScreen == UI::SplashScreen::DONE) {
        std::cout << "[Splash] All screens complete - transitioning to main menu" << std::endl;
      }
      splash.alpha = 0.0f;
      splash.fadingIn = true;
      splash.fadingOut = false;
      splash.timer = 0.0f;
    }
  } else if (splash.timer >= splash.displayDuration) {
    splash.fadingOut = true;
    splash.timer = 0.0f;
  }
}

void RenderSplashScreen(UI::ScreenContext& context) {
  static bool skipKeyWasDown = false;
  auto* splash = context.registry->ctx().find<UI::SplashScreenManager>();
  if (splash == nullptr) return;

  const bool skipKeyDown = UI::IsKeyDown(context, UTIL::InputCode::SPACE) ||
                           UI::IsKeyDown(context, UTIL::InputCode::ESCAPE) ||
                           UI::IsKeyDown(context, UTIL::InputCode::ENTER);
  if (skipKeyDown && !skipKeyWasDown) {
    UI::PlayClickSound();
    splash->currentScreen = UI::SplashScreen::DONE;
    std::cout << "[Splash] User skipped splash screens" << std::endl;
  }
  skipKeyWasDown = skipKeyDown;

  // Not built yet: the four screens are drawn as empty windows of their own colours.
  switch (splash->currentScreen) {
    case UI::SplashScreen::STUDIO_LOGO:
      UI::BeginScreenWindow(context, "Studio Logo", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
      ImGui::End();
      break;
    case UI::SplashScreen::GATEWARE_LOGO:
      UI::BeginScreenWindow(context, "Gateware Logo", ImVec4(0.02f, 0.05f, 0.15f, 1.0f));
      ImGui::End();
      break;
    case UI::SplashScreen::VULKAN_LOGO:
      UI::BeginScreenWindow(context, "Vulkan Logo", ImVec4(0.2f, 0.0f, 0.0f, 1.0f));
      ImGui::End();
      break;
    case UI::SplashScreen::ENTT_LOGO:
      UI::BeginScreenWindow(context, "EnTT Logo", ImVec4(0.05f, 0.0f, 0.15f, 1.0f));
      ImGui::End();
      break;
    case UI::SplashScreen::DONE: break;
  }
}
