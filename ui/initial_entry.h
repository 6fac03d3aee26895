#pragma once
// Arming the initials entry for a new high score. The game-over screen (and the level-win
// screen) arm it; while it is active the game-over state shows the entry.
#include <cstdint>

#include <entt/entt.hpp>

// Sets UI::InitialEntryState (emplaced when missing) for a fresh entry of "AAA".
void ArmInitialEntry(entt::registry& registry, int32_t score, int32_t virusesCleared, int32_t level, int32_t rank);
