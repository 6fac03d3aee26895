#pragma once
// What the game-over, initials-entry and level-win screens share: the colours of a finished
// game's figures, and arming the initials entry for a new high score.
#include <imgui.h>

#include <cstdint>

#include <entt/entt.hpp>

namespace UI {

constexpr ImVec4 kScoreColour(0.0f, 1.0f, 0.5f, 1.0f);
constexpr ImVec4 kLevelColour(1.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kBrightGreen(0.0f, 1.0f, 0.0f, 1.0f);

}  // namespace UI

// Sets UI::InitialEntryState (emplaced when missing) for a fresh entry of "AAA". While it is
// active the game-over state shows the entry.
void ArmInitialEntry(entt::registry& registry, int32_t score, int32_t virusesCleared, int32_t level, int32_t rank);
