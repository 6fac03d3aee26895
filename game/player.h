#pragma once
// The player model (drawn from the start, in the menus too) and its glow when a virus is
// cleared.
#include <cstdint>
#include <map>
#include <vector>

#include <entt/entt.hpp>

#include "components/H2B.h"

// Emissive colour of each player mesh as it was before the running flash tinted it.
struct MaskFlashOriginal {
    H2B::VECTOR emissive;
};
extern std::map<entt::entity, MaskFlashOriginal> maskFlashOriginals;

// Start-up: hides the level's meshes, puts the game into the menus and creates the player.
void InitGameEntities(entt::registry& registry);

std::vector<entt::entity> FindPlayerMeshes(entt::registry& registry);

// Makes the player's meshes glow in the colour of a cleared virus for `duration` seconds.
void TriggerMaskFlash(entt::registry& registry, int32_t virusColor, float duration);

void UpdateMaskFlash(entt::registry& registry, float dt);
