#pragma once
// Rows of random '0' and '1' digits drifting right in shades of green, behind the main menu,
// the options screen and the credits screen. Each screen owns one instance for the whole run.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ui/screen_style.h"

namespace UI {

struct RainBackground {
    std::vector<std::string> lines;
    bool ready = false;  // lines made; never cleared

    // Makes the lines for a window of this height: 5 + height / 18 of them, 40 to 80 digits
    // long. Seeds its own engine from a random device on the first call.
    void Init(float height);
    // Moves every line right by step seconds of its speed, wraps the lines that passed the
    // width back to the left, and draws them on the current window's draw list.
    void Render(float width, float step);

    AnimationClock clock;  // of the screen the rain is drawn behind

private:
    std::unique_ptr<std::mt19937> initEngine_;
    std::unique_ptr<std::mt19937> drawEngine_;
    std::vector<float> positions_;
    std::vector<float> speeds_;  // pixels per second
    std::vector<float> brightness_;
};

}  // namespace UI
