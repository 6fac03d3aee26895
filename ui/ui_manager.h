#pragma once
// The screens' entry point: the renderer's UI pass calls it once per recorded frame, between
// ImGui::NewFrame and ImGui::Render, with the window entity.
#include <entt/entt.hpp>

void RenderUI(entt::registry& registry, entt::entity windowEntity);
