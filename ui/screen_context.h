#pragma once
// The record every screen is drawn with: built afresh by RenderUI for each frame and handed
// to the one screen of the current UI state. No screen keeps it past its call.
#include <memory>

#include <entt/entt.hpp>

class GameConfig;
struct ImGuiIO;
namespace GW::SYSTEM {
class GWindow;
}
namespace UTIL {
struct Input;
}

namespace UI {

struct UIManager;

struct ScreenContext {
    std::shared_ptr<GameConfig> config;  // shared for the frame
    entt::registry* registry = nullptr;
    entt::entity* windowEntity = nullptr;
    UIManager* uiManager = nullptr;  // fonts to push, state to write
    UTIL::Input* input = nullptr;
    GW::SYSTEM::GWindow* window = nullptr;
    ImGuiIO* io = nullptr;
    float width = 0.0f;  // the window's current client size in pixels
    float height = 0.0f;
    float scale = 1.0f;  // 1 at the client size the window opened with
};

}  // namespace UI
