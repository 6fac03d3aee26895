#pragma once
// Who made the game, by role: the parts of this project rather than people. The splash
// screens show the team list under each heading; the credits screen lists both.
#include <array>

namespace UI {

inline constexpr std::array<const char*, 5> kTeamRoles = {
    "Application Shell", "Level Loader", "Game Rules", "Renderer", "Screens",
};

inline constexpr std::array<const char*, 2> kSoundRoles = {
    "Audio Players",
    "Sound Generator",
};

}  // namespace UI
