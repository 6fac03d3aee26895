/*
 * Builds the application entity from the configuration, in an order each step relies on. The level
 * settings are stored first, then APP::Window is emplaced, and a GWindow is expected on the entity
 * right after. Input, the event cache, the renderer components and the camera all depend on that
 * window, so a missing window throws before any of them is made. Last, the UI manager gets the
 * input, the configuration and the window's client size.
 */
#include "app/application_setup.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "GW/GCore.h"
#include "GW/GMath.h"
#include "GW/GWindow.h"
#include "app/game_config.h"
#include "app/window_systems.h"
#include "components/APP.h"
#include "components/DRAW.h"
#include "components/UI.h"
#include "components/UTIL.h"

namespace {

constexpr const char* kWindowTitle = "Vexbane";

// The reference points into the configuration, so it stays valid only as long as the configuration
// does. A missing section or key throws std::out_of_range naming it.
const std::string& ReadText(const GameConfig& config, const char* section, const char* key) {
    return config.at(section).at(key).text();
}

// as<int> saturates at the int32 limits and throws std::invalid_argument for text that is not an
// int.
int32_t ReadInt(const GameConfig& config, const char* section, const char* key) {
    return config.at(section).at(key).as<int>();
}

// The size the player wrote is the likelier cause, and only the configuration knows where it
// was written; the window layer's own reason names neither.
std::string WhyTheWindowDidNotOpen(const entt::registry& registry, entt::entity application, const GameConfig& config) {
    // Width is checked before height, so the first side out of range is the one reported. Its
    // message gives the key's origin and its text as written, e.g. a width of 99999.
    for (const char* key : {"width", "height"}) {
        try {
            ini::ParseIniIntInRange(config.at("Window").at(key), GW::SYSTEM::kSmallestWindowSide,
                                    GW::SYSTEM::kLargestWindowSide);
        } catch (const std::out_of_range& error) { return error.what(); }
    }
    // Reached when both sides lie in range: the reason the window layer recorded is used, if there
    // is one.
    const auto* failure = registry.try_get<APP::WindowOpenFailure>(application);
    return failure != nullptr ? failure->reason : std::string("the window layer gave no reason");
}

}  // namespace

std::array<float, 16> MakeBoardCameraWorldMatrix() {
    GW::MATH::GMATRIXF view = GW::MATH::IdentityMatrix();
    // The eye is 32 units above the origin, looking at the origin with +z as up.
    GW::MATH::MakeLookAtMatrixLH({0.0f, 32.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, view);
    GW::MATH::GMATRIXF world = GW::MATH::IdentityMatrix();
    // The look-at result is a view matrix; its inverse places the camera in the world.
    GW::MATH::InvertMatrix(view, world);
    return world;
}

entt::entity SetUpApplication(entt::registry& registry) {
    const std::shared_ptr<GameConfig> config = registry.ctx().get<UTIL::Config>().gameConfig;
    const entt::entity application = registry.create();

    // The level is read before the window opens: its console lines come first.
    const std::string levelFile = ReadText(*config, "Level1", "levelFile");
    const std::string modelPath = ReadText(*config, "Level1", "modelPath");
    DRAW::CPULevel level;
    level.levelFile = levelFile;
    level.modelPath = modelPath;
    registry.emplace<DRAW::CPULevel>(application, std::move(level));

    const int32_t width = ReadInt(*config, "Window", "width");
    const int32_t height = ReadInt(*config, "Window", "height");
    const int32_t xstart = ReadInt(*config, "Window", "xstart");
    const int32_t ystart = ReadInt(*config, "Window", "ystart");
    registry.emplace<APP::Window>(application, APP::Window{xstart, ystart, width, height, 0, kWindowTitle});

    // CreateAppWindow has said "Failed to create window"; everything below needs the window.
    const GW::SYSTEM::GWindow* createdWindow = registry.try_get<GW::SYSTEM::GWindow>(application);
    // Nothing past this point is built, so the entity keeps only its CPULevel and APP::Window.
    if (createdWindow == nullptr) throw WindowCreationError(WhyTheWindowDidNotOpen(registry, application, *config));
    const GW::SYSTEM::GWindow window = *createdWindow;

    UTIL::Input& input = registry.ctx().emplace<UTIL::Input>();
    input.bufferedInput.Init(window);
    input.input.Init(window);
    input.controller.Init();

    GW::CORE::GEventCache& eventCache = registry.ctx().emplace<GW::CORE::GEventCache>();
    eventCache.Init(32);
    // Buffered input and the controller both post into this single cache.
    input.bufferedInput.AddCache(eventCache);
    input.controller.AddCache(eventCache);

    registry.ctx().emplace<UTIL::ModelManager>();

    DRAW::VulkanRendererInitialization rendererSettings;
    rendererSettings.vertexShader = ReadText(*config, "Shaders", "vertex");
    rendererSettings.pixelShader = ReadText(*config, "Shaders", "pixel");
    registry.emplace<DRAW::VulkanRendererInitialization>(application, std::move(rendererSettings));

    registry.emplace<DRAW::VulkanRenderer>(application);
    registry.emplace<DRAW::GPULevel>(application);

    // Told by the surface before it frees its Vulkan objects when the window closes.
    GW::CORE::GEventResponder surfaceResponder;
    // The lambda keeps the registry's address, so the registry must outlive the responder.
    entt::registry* registryAddress = &registry;
    surfaceResponder.Init(
        [registryAddress](const GW::GEvent& event) { ClearRenderersOnSurfaceRelease(*registryAddress, event); });
    // The responder is attached only when the renderer component is present on the entity.
    if (DRAW::VulkanRenderer* renderer = registry.try_get<DRAW::VulkanRenderer>(application)) {
        renderer->surface.AddResponder(surfaceResponder);
    }
    registry.emplace<GW::CORE::GEventResponder>(application, surfaceResponder);

    registry.emplace<DRAW::Camera>(application, DRAW::Camera{MakeBoardCameraWorldMatrix()});

    UI::UIManager& uiManager = registry.ctx().get<UI::UIManager>();
    uiManager.input = &input;
    uiManager.config = config;
    unsigned int clientHeight = 0;
    unsigned int clientWidth = 0;
    // The UI's reference size is the client area actually received, which need not match the
    // configured width and height.
    window.QueryClientHeight(clientHeight);
    window.QueryClientWidth(clientWidth);
    uiManager.referenceHeight = clientHeight;
    uiManager.referenceWidth = clientWidth;
    return application;
}
