#pragma once
// The screens, one per UI state, and the splash sequence before them. RenderUI calls exactly
// one of them per frame with that frame's context.
#include <entt/entt.hpp>

namespace UI {
struct ScreenContext;
}

// Splash sequence: moves the timer and the fade, then reads the skip keys and draws.
void AdvanceSplashTimer(entt::registry& registry, float seconds);
void RenderSplashScreen(UI::ScreenContext& context);
// The four splash screens, each with its content at the given opacity (0 to 1).
void RenderStudioLogoScreen(UI::ScreenContext& context, float alpha);
void RenderGatewareLogoScreen(UI::ScreenContext& context, float alpha);
void RenderVulkanLogoScreen(UI::ScreenContext& context, float alpha);
void RenderEnttLogoScreen(UI::ScreenContext& context, float alpha);

void RenderMainMenu(UI::ScreenContext& context);
void RenderGameHUD(UI::ScreenContext& context);
void RenderPauseMenu(UI::ScreenContext& context);
void RenderGameOverScreen(UI::ScreenContext& context);
void RenderInitialEntryScreen(UI::ScreenContext& context);
void RenderLeaderboardScreen(UI::ScreenContext& context);
void RenderOptionsScreen(UI::ScreenContext& context);
void RenderWinLevelScreen(UI::ScreenContext& context);
void RenderCreditsScreen(UI::ScreenContext& context);
