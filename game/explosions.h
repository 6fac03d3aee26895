#pragma once
// Matched pieces leave the board with a short explosion before they are destroyed.
#include <entt/entt.hpp>

// Gives a piece (already out of its cell) its flight: random velocity, tumble and, for a
// virus, a flash in its colour and the explosion sound.
void StartExplosion(entt::registry& registry, entt::entity piece);

// Advances every explosion and destroys each piece, with its meshes, once it has run out.
void UpdateExplosions(entt::registry& registry, float dt);
