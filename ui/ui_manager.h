#pragma once
// The screens' entry point: the renderer's UI pass calls it once per recorded frame, between
// ImGui::NewFrame and ImGui::Render, with the window entity.
#include <entt/entt.hpp>

#include "components/UI.h"

void RenderUI(entt::registry& registry, entt::entity windowEntity);

// The console name of a UI state ("MAIN_MENU", "IN_GAME_HUD", ...).
const char* UIStateName(UI::UIState state);

// The screens' scale for a client size: the smaller of the width and height ratios to the
// size the window opened with. 0 when either size is 0 (a minimised window): nothing is drawn.
float ScreenScale(unsigned int width, unsigned int height, const UI::UIManager& ui);
