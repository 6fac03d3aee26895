/*
 * Fills and animates a RainBackground. Init makes the digit strings, and Render gives each line a
 * random start x, speed and shade whenever the count of lines differs from the count of stored
 * positions, then moves and draws every line each frame. The two steps draw from two separate
 * engines, each seeded once from std::random_device.
 */
#include "ui/rain_background.h"

#include <imgui.h>

namespace UI {

namespace {
constexpr float kLineSpacing = 18.0f;
constexpr float kTopOffset = 20.0f;
}  // namespace

void RainBackground::Init(float height) {
    if (!initEngine_) initEngine_ = std::make_unique<std::mt19937>(std::random_device{}());
    lines.clear();
    // Example: height 1080 gives 5 + 60 = 65 lines, and the last one sits at 64 * 18 - 20 = 1132,
    // below the bottom edge.
    const int count = 5 + static_cast<int>(height / kLineSpacing);
    std::uniform_int_distribution<int> length(40, 80);
    std::uniform_int_distribution<int> digit(0, 1);
    for (int i = 0; i < count; ++i) {
        // Built as a run of '0' of the chosen length, then each character is overwritten with a
        // random '0' or '1'.
        std::string line(static_cast<std::size_t>(length(*initEngine_)), '0');
        for (char& c : line) c = static_cast<char>('0' + digit(*initEngine_));
        lines.push_back(std::move(line));
    }
    ready = true;
}

void RainBackground::Render(float width, float step) {
    if (!drawEngine_) drawEngine_ = std::make_unique<std::mt19937>(std::random_device{}());
    // Re-rolled when Init has changed the number of lines, so every line always has a position,
    // speed and shade.
    if (positions_.size() != lines.size()) {
        positions_.clear();
        speeds_.clear();
        brightness_.clear();
        std::uniform_real_distribution<float> position(0.0f, width);
        std::uniform_real_distribution<float> speed(20.0f, 60.0f);
        std::uniform_real_distribution<float> shade(0.3f, 0.9f);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            positions_.push_back(position(*drawEngine_));
            speeds_.push_back(speed(*drawEngine_));
            brightness_.push_back(shade(*drawEngine_));
        }
    }
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        positions_[i] += step * speeds_[i];
        const float lineWidth = ImGui::CalcTextSize(lines[i].c_str()).x;
        // Reset to minus the line's own width, so a wrapped line slides back in from fully outside
        // the left edge.
        if (positions_[i] > width) positions_[i] = -lineWidth;
        const float b = brightness_[i];
        // Dimmer lines are also more transparent, with alpha at 0.8 times the green level.
        drawList->AddText(ImVec2(positions_[i], static_cast<float>(i) * kLineSpacing - kTopOffset),
                          ImGui::ColorConvertFloat4ToU32(ImVec4(0.0f, b, 0.0f, b * 0.8f)), lines[i].c_str());
    }
}

}  // namespace UI
