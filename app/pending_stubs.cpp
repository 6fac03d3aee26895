// Stand-ins for the connectors and entry points of subsystems whose code has not reached
// this branch yet. Each goes as soon as its owner's unit arrives.
#include "app/connectors.h"
#include "game/game_systems.h"
#include "game/grid.h"
#include "game/player.h"
#include "render/VulkanBuffers.h"
#include "render/renderer_systems.h"
#include "scores/leaderboard.h"

#include "GW/GCore.h"
#include "GW/GVulkanSurface.h"

void ConnectBufferSystems(entt::registry&) {}
void ConnectRendererSystems(entt::registry&) {}
void ConnectGameSystems(entt::registry&) {}

static const ConnectorRegistration bufferRegistration{2, ConnectBufferSystems};
static const ConnectorRegistration rendererRegistration{3, ConnectRendererSystems};
static const ConnectorRegistration gameRegistration{4, ConnectGameSystems};

void InitLeaderboard(entt::registry&) {}
void InitGameEntities(entt::registry&) {}
void DestroyGameGrid() {}

// The surface handle, without a surface: every query fails until the renderer's kit is here.
namespace GW {
namespace GRAPHICS {
struct GVulkanSurface::Impl {};
GVulkanSurface::GVulkanSurface() = default;
GVulkanSurface::~GVulkanSurface() = default;
GVulkanSurface::GVulkanSurface(const GVulkanSurface&) = default;
GVulkanSurface::GVulkanSurface(GVulkanSurface&&) noexcept = default;
GVulkanSurface& GVulkanSurface::operator=(const GVulkanSurface&) = default;
GVulkanSurface& GVulkanSurface::operator=(GVulkanSurface&&) noexcept = default;
GReturn GVulkanSurface::Register(const CORE::GEventResponder&) { return GReturn::FAILURE; }
GReturn GVulkanSurface::AddResponder(const CORE::GEventResponder&) { return GReturn::FAILURE; }
GVulkanSurface GVulkanSurface::WeakReference() const { return GVulkanSurface(); }
bool GVulkanSurface::IsAlive() const { return false; }
}  // namespace GRAPHICS
}  // namespace GW
