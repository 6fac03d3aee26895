#pragma once
// Filling the online board at start-up: the fetch, or the default scores when it fails.
#include "components/UI.h"

// Fetches the scores into the board and rebuilds its rows, falling back to the default
// scores 1000 down to 100; writes the start-up lines after the opening banner.
void LoadOnlineScores(UI::Leaderboard& board);
