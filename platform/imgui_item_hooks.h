#pragma once
// Screen tests find Dear ImGui items by their label: while recording is on, every item the
// screens submit is remembered with its bounding box for the frame it was drawn in.
#include <string>
#include <vector>

struct ImGuiContext;

namespace UITEST {

struct RecordedItem {
    unsigned id = 0;
    std::string label;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// Starts recording on the given context (the current one when null). Items of each
// NewFrame replace those of the frame before.
void StartRecording(ImGuiContext* context = nullptr);
void StopRecording();
// Items submitted during the last frame that was recorded, in submission order.
const std::vector<RecordedItem>& RecordedItems();
// The first item of the last frame whose label (without any "##" suffix) equals `label`.
const RecordedItem* FindItem(const std::string& label);

}  // namespace UITEST
