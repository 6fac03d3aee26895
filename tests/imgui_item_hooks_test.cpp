/*
 * Checks the item recorder against a real ImGui context: after StartRecording, two frames are
 * drawn, and FindItem is expected to find a button by its visible label without the ## part, to
 * find a button drawn only on the last frame, and to return null for a label never drawn.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "imgui_item_hooks.h"

// Screen tests rely on finding a button by its label on the last drawn frame.
TEST(ImGuiItemHooks, FindsButtonsOfTheLastFrameByLabel) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    io.DisplaySize = ImVec2(800, 600);
    // With no ini file name, ImGui reads and writes no window settings file.
    io.IniFilename = nullptr;
    UITEST::StartRecording();
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(10, 10));
        ImGui::Begin("Menu");
        ImGui::Button("Play##main");
        if (frame == 1) ImGui::Button("Quit");
        ImGui::End();
        ImGui::Render();
    }
    const UITEST::RecordedItem* play = UITEST::FindItem("Play");
    ASSERT_NE(play, nullptr);
    EXPECT_GT(play->maxX, play->minX);
    EXPECT_NE(UITEST::FindItem("Quit"), nullptr);
    EXPECT_EQ(UITEST::FindItem("Options"), nullptr);
    UITEST::StopRecording();
    ImGui::DestroyContext(context);
}
