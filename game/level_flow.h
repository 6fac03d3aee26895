#pragma once
// Starting games and levels.
#include <utility>

#include <entt/entt.hpp>

#include "components/GAME.h"

// The context's level progress, inserted with its defaults when missing; second is true
// when it was inserted.
std::pair<GAME::LevelProgress&, bool> EmplaceLevelProgress(entt::registry& registry);

// Handler of UI::PlayButtonPressed: clears the previous game and shows the heads-up display;
// the next unpaused tick builds the first board.
void StartNewGame(entt::registry& registry);

// First tick of a game: the grid, the first level's viruses, the preview, the first packet
// and the score. A grid side outside the sizes below throws std::out_of_range naming the
// file, key and text it was read from; no grid is made then.
void InitGameBoard(entt::registry& registry);

// Destroys the entities of the game's score and combo tracker.
void DestroyGameScore(entt::registry& registry);

// Between levels and on the way back to the menu: empties the board, keeps the score.
void ResetLevel(entt::registry& registry);
void ClearBoard(entt::registry& registry);

void StartNextLevel(entt::registry& registry);

// Grid sizes the rules can play on: more than ten rows (viruses fill the bottom ten, packets
// enter at the top) and two columns for a packet; the upper bound keeps a mistyped value from
// exhausting memory.
constexpr int32_t kMinGridRows = 11;
constexpr int32_t kMinGridCols = 2;
constexpr int32_t kMaxGridSide = 500;
