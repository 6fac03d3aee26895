/*
 * Records the Dear ImGui items a context submits through the test-engine hooks. ItemAdd appends
 * each item's id and bounding box to the current frame's list, and ItemInfo then sets the label of
 * the latest entry with that id. A change in the context's frame counter moves the gathered list
 * into lastFrame. All of this state lives in one function-local static Recorder. StartRecording
 * resets it and sets the context's TestEngineHookItems flag, StopRecording clears that flag and
 * resets it again, and hooks called for any other context are ignored.
 */
#include "imgui_item_hooks.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <utility>

namespace {

// frame starts at -1 so that the first hook call for the context always rolls to a new frame.
struct Recorder {
    ImGuiContext* context = nullptr;
    int frame = -1;
    std::vector<UITEST::RecordedItem> current;
    std::vector<UITEST::RecordedItem> lastFrame;
};

Recorder& TheRecorder() {
    static Recorder recorder;
    return recorder;
}

// A new frame has begun when the context's frame counter moves on.
void RollFrame(Recorder& recorder, ImGuiContext* ctx) {
    if (ctx->FrameCount != recorder.frame) {
        recorder.frame = ctx->FrameCount;
        // A frame that submitted no items leaves the previous frame's items in lastFrame.
        if (!recorder.current.empty()) recorder.lastFrame = std::move(recorder.current);
        // A moved-from vector is valid but its contents are unspecified, so it is cleared before
        // being reused.
        recorder.current.clear();
    }
}

// Drops everything from the first "##" on, so "Play##main" gives "Play"; a null label gives an
// empty text.
std::string VisibleLabel(const char* label) {
    std::string text = label ? label : "";
    std::size_t hashes = text.find("##");
    return hashes == std::string::npos ? text : text.substr(0, hashes);
}

}  // namespace

void ImGuiTestEngineHook_ItemAdd(ImGuiContext* ctx, ImGuiID id, const ImRect& bb, const ImGuiLastItemData*) {
    Recorder& recorder = TheRecorder();
    if (ctx != recorder.context) return;
    RollFrame(recorder, ctx);
    recorder.current.push_back({id, "", bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y});
}

void ImGuiTestEngineHook_ItemInfo(ImGuiContext* ctx, ImGuiID id, const char* label, ImGuiItemStatusFlags) {
    Recorder& recorder = TheRecorder();
    if (ctx != recorder.context) return;
    RollFrame(recorder, ctx);
    // Searched from the back because the matching ItemAdd is normally the most recent entry with
    // that id.
    for (auto it = recorder.current.rbegin(); it != recorder.current.rend(); ++it) {
        if (it->id == id) {
            it->label = VisibleLabel(label);
            return;
        }
    }
}

void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }

namespace UITEST {

void StartRecording(ImGuiContext* context) {
    Recorder& recorder = TheRecorder();
    recorder = Recorder{};
    recorder.context = context ? context : ImGui::GetCurrentContext();
    if (recorder.context) recorder.context->TestEngineHookItems = true;
}

void StopRecording() {
    Recorder& recorder = TheRecorder();
    if (recorder.context) recorder.context->TestEngineHookItems = false;
    recorder = Recorder{};
}

const std::vector<RecordedItem>& RecordedItems() {
    Recorder& recorder = TheRecorder();
    // Once the frame's Render has run, the items gathered so far are the whole frame.
    if (recorder.context && recorder.context->FrameCountEnded == recorder.frame && !recorder.current.empty()) {
        recorder.lastFrame = std::move(recorder.current);
        recorder.current.clear();
    }
    return recorder.lastFrame;
}

const RecordedItem* FindItem(const std::string& label) {
    for (const RecordedItem& item : RecordedItems())
        if (item.label == label) return &item;
    return nullptr;
}

}  // namespace UITEST
