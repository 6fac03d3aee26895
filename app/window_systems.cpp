/*
 * Ties a window's lifetime to the APP::Window component. Its construction opens a platform window
 * and stores it on the same entity. Each patch pumps that window's messages, then patches the
 * entity's renderer to draw, and a failed pump marks the entity closed for the main loop. A
 * surface responder removes every renderer when the surface announces its release.
 */
#include "app/window_systems.h"

#include <iostream>

#include "GW/GVulkanSurface.h"
#include "GW/GWindow.h"
#include "app/connectors.h"
#include "components/APP.h"
#include "components/DRAW.h"

void ConnectWindowSystems(entt::registry& registry) {
    // connect() first drops the same handler, so running this twice leaves one of each.
    registry.on_construct<APP::Window>().connect<&CreateAppWindow>();
    registry.on_update<APP::Window>().connect<&UpdateAppWindow>();
}

static const ConnectorRegistration connectorRegistration{6, ConnectWindowSystems};

void CreateAppWindow(entt::registry& registry, entt::entity entity) {
    const APP::Window& description = registry.get<APP::Window>(entity);
    GW::SYSTEM::GWindow window;
    const GW::GReturn result =
        window.Init(description.x, description.y, description.width, description.height, description.style);
    if (G_FAIL(result)) {
        std::cout << "Failed to create window" << std::endl;
        // No GWindow is stored on failure, so the entity's next update finds none and marks it
        // closed.
        registry.emplace_or_replace<APP::WindowOpenFailure>(entity, APP::WindowOpenFailure{window.InitFailure()});
        return;
    }
    window.SetTitle(description.title);
    registry.emplace<GW::SYSTEM::GWindow>(entity, window);
}

void UpdateAppWindow(entt::registry& registry, entt::entity entity) {
    GW::SYSTEM::GWindow* window = registry.try_get<GW::SYSTEM::GWindow>(entity);
    const GW::GReturn result = window != nullptr ? window->PumpMessages() : GW::GReturn::FAILURE;
    if (G_FAIL(result)) {
        registry.emplace_or_replace<APP::WindowClosed>(entity);
        return;
    }
    if (registry.all_of<DRAW::VulkanRenderer>(entity)) registry.patch<DRAW::VulkanRenderer>(entity);
}

void ClearRenderersOnSurfaceRelease(entt::registry& registry, const GW::GEvent& event) {
    GW::I::GVulkanSurfaceInterface::Events surfaceEvent;
    GW::I::GVulkanSurfaceInterface::EVENT_DATA data;
    // Events that do not read as surface events are ignored.
    if (G_FAIL(event.Read(surfaceEvent, data))) return;
    if (surfaceEvent == GW::I::GVulkanSurfaceInterface::Events::SURFACE_RELEASING) {
        registry.clear<DRAW::VulkanRenderer>();
    }
}
