#pragma once
// The viruses a level starts with, placed at random in the bottom ten rows.

#include <cstdint>

#include <entt/entt.hpp>

#include "components/GAME.h"

// Tries to place `count` viruses on free cells of rows 0-9, giving up after count x 200 draws.
void SeedViruses(entt::registry& registry, GAME::Grid& grid, int32_t count);

// One virus at (row, col), written straight into that cell; never null.
entt::entity CreateVirus(entt::registry& registry, GAME::Grid& grid, int32_t row, int32_t col, int32_t color);
