#pragma once
// Builds the application entity: level, window, input, model table, renderer settings,
// renderer, GPU level, surface responder and camera, and wires the UI manager.
#include <array>
#include <stdexcept>

#include <entt/entt.hpp>

// Raised when the window could not be opened: nothing of the game can run without it.
struct WindowCreationError : std::runtime_error {
    WindowCreationError() : std::runtime_error("the game window could not be created") {}
};

// Expects UTIL::Config and UI::UIManager in the registry's context and the connectors run.
// Returns the application entity.
entt::entity SetUpApplication(entt::registry& registry);

// The camera's world matrix: the inverse of the look-at view from (0, 32, 0) towards the
// origin with +z up, i.e. looking straight down at the board.
std::array<float, 16> MakeBoardCameraWorldMatrix();
