#pragma once
// The window systems: opening the window when APP::Window is emplaced, its frame when it is
// patched, and the responder that shuts the renderers down before the surface goes.
#include <entt/entt.hpp>

#include "GW/GCore.h"

// Connects CreateAppWindow to the construction of APP::Window and UpdateAppWindow to its
// update.
void ConnectWindowSystems(entt::registry& registry);

// Opens the window described by the entity's APP::Window and gives the entity its
// GW::SYSTEM::GWindow; prints "Failed to create window" and gives none when it cannot, but
// an APP::WindowOpenFailure with the window layer's reason.
void CreateAppWindow(entt::registry& registry, entt::entity entity);

// Pumps the window's messages; marks the entity APP::WindowClosed once the window is gone,
// otherwise draws a frame through the entity's DRAW::VulkanRenderer, if it has one.
void UpdateAppWindow(entt::registry& registry, entt::entity entity);

// Surface responder: on SURFACE_RELEASING every DRAW::VulkanRenderer is removed, so the
// renderers shut down while their device still exists. Other events are ignored.
void ClearRenderersOnSurfaceRelease(entt::registry& registry, const GW::GEvent& event);
