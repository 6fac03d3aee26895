#pragma once
// Builds the application entity: level, window, input, model table, renderer settings,
// renderer, GPU level, surface responder and camera, and wires the UI manager.
#include <array>
#include <stdexcept>
#include <string>

#include <entt/entt.hpp>

// Raised when the window could not be opened: nothing of the game can run without it.
// "the game window could not be created: <reason>".
struct WindowCreationError : std::runtime_error {
    explicit WindowCreationError(const std::string& reason)
        : std::runtime_error("the game window could not be created: " + reason) {}
};

// Expects UTIL::Config and UI::UIManager in the registry's context and the connectors run.
// Returns the application entity. A window that cannot open throws WindowCreationError: a
// [Window] width or height outside the sides the window layer takes is named with its file,
// key and text; otherwise the window layer's reason is given.
entt::entity SetUpApplication(entt::registry& registry);

// The camera's world matrix: the inverse of the look-at view from (0, 32, 0) towards the
// origin with +z up, i.e. looking straight down at the board.
std::array<float, 16> MakeBoardCameraWorldMatrix();
