#pragma once
// The screens without a renderer: a headless Dear ImGui context, a detached window of a set
// client size, and the game underneath (game_test_world.h), in a working folder of the
// test's own. Pass() is one pass of the main loop as the screens meet it: the game tick, the
// pump (key and mouse changes queued since the last pass), then one UI frame through
// RenderUI. Buttons are found by label on the last drawn frame, never by position.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <utility>
#include <vector>

#include "GW/GWindow.h"
#include "game_test_world.h"
#include "imgui_item_hooks.h"
#include "render/menu_fonts.h"
#include "support/game_board_fixture.h"
#include "temporary_work_dir.h"
#include "ui/ui_manager.h"

namespace screentest {

inline constexpr const char* kMenuFont = VEXBANE_GAME_DIR "/Fonts/DejaVuSans.ttf";

struct ScreenWorld : TemporaryWorkDir, GameTestWorld {
    GW::SYSTEM::GWindow window;
    entt::entity windowEntity = entt::null;
    ImGuiContext* imgui = nullptr;
    gametest::ConsoleCapture console;

    explicit ScreenWorld(unsigned width = 1280, unsigned height = 720, const std::string& iniText = kSmallGameIni)
        : GameTestWorld(iniText) {
        // The start-up entities leave the game manager in the menus, as the real program does.
        registry.emplace<GAME::MainMenu>(manager);
        window.InitDetached(width, height);
        windowEntity = registry.create();
        registry.emplace<GW::SYSTEM::GWindow>(windowEntity, window);

        imgui = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
        UI::UIManager& ui = registry.ctx().get<UI::UIManager>();
        LoadFonts(kMenuFont, ui);
        ui.config = registry.ctx().get<UTIL::Config>().gameConfig;
        ui.input = input;
        ui.referenceWidth = width;
        ui.referenceHeight = height;
        UITEST::StartRecording(imgui);
    }

    ~ScreenWorld() {
        UITEST::StopRecording();
        ImGui::DestroyContext(imgui);
    }

    UI::UIManager& ui() { return registry.ctx().get<UI::UIManager>(); }

    // One UI frame as the renderer's UI pass draws it.
    void DrawFrame() {
        unsigned width = 0, height = 0;
        window.QueryClientWidth(width);
        window.QueryClientHeight(height);
        ImGui::GetIO().DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
        ImGui::NewFrame();
        RenderUI(registry, windowEntity);
        ImGui::Render();
    }

    void Pass() {
        Tick();
        Pump();
        DrawFrame();
    }
    void Passes(int count) {
        for (int i = 0; i < count; ++i) Pass();
    }

    // Changes seen from the next pump on, as a person's key or button presses are.
    void QueueKey(int code, bool down) { pending_.emplace_back(code, down); }
    void QueueMouse(float x, float y) {
        mouse_ = {x, y};
        hasMouse_ = true;
    }

    // The splash ended by a key: after this the next pass is the hand-off to the main menu.
    void SkipSplash() {
        QueueKey(UTIL::InputCode::SPACE, true);
        Pass();
        QueueKey(UTIL::InputCode::SPACE, false);
    }

    // Points at the button drawn last frame with this label (its centre); with several of one
    // label, the occurrence-th in drawing order (from 0). False when absent.
    bool Hover(const std::string& label, int occurrence = 0) {
        const UITEST::RecordedItem* item = nullptr;
        for (const UITEST::RecordedItem& candidate : UITEST::RecordedItems()) {
            if (candidate.label == label && occurrence-- == 0) {
                item = &candidate;
                break;
            }
        }
        if (item == nullptr) return false;
        QueueMouse((item->minX + item->maxX) * 0.5f, (item->minY + item->maxY) * 0.5f);
        return true;
    }

    // Points at the button and clicks it, press and release on passes of their own (the
    // library needs them on different frames). What a frame feeds Dear ImGui, the next frame's
    // NewFrame takes in, so the click takes effect in the pass after the release; that is the
    // last pass run. False when no such button was on the last frame.
    bool Click(const std::string& label, int occurrence = 0) {
        if (!Hover(label, occurrence)) return false;
        Pass();
        QueueKey(UTIL::InputCode::MOUSE_LEFT, true);
        Pass();
        QueueKey(UTIL::InputCode::MOUSE_LEFT, false);
        Passes(2);
        return true;
    }

    bool IsDrawn(const std::string& label) { return UITEST::FindItem(label) != nullptr; }

    // How often a console line contains the text.
    int CountLinesWith(const std::string& text) const {
        int count = 0;
        for (const std::string& line : console.Lines())
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }

private:
    void Pump() {
        input->input.SimulatePumpStart();
        if (hasMouse_) input->input.SimulateMousePosition(mouse_.first, mouse_.second);
        hasMouse_ = false;
        for (const auto& [code, down] : pending_) input->input.SimulateKey(code, down);
        pending_.clear();
    }

    std::vector<std::pair<int, bool>> pending_;
    std::pair<float, float> mouse_{0.0f, 0.0f};
    bool hasMouse_ = false;
};

// Whether a Dear ImGui window of this name was submitted in the last frame drawn.
inline bool WindowWasDrawn(const char* name) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    return window != nullptr && window->Active;
}

}  // namespace screentest
