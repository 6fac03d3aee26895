#pragma once
// The high-score screen: ten ranks with the local table's names, levels and viruses beside
// the online board's scores, in front of a rain of falling characters.
#include <imgui.h>

#include <array>
#include <string>
#include <vector>

#include "components/UI.h"
#include "scores/high_scores.h"

namespace UI {

// One falling column of the character rain.
struct CharacterRainColumn {
    float x = 0.0f;  // left edge: 12 pixels per column
    float y = 0.0f;  // screen y of the head character, growing downwards
    float speed = 0.0f;  // pixels per second, 30 to 100
    std::vector<char> chars;  // head first
    std::vector<float> charFade;  // per character, 0 to 1; past 1 the character changes
    float length = 0.0f;  // 10 to 30; the column holds its whole part in characters
};

// What one table cell shows.
struct LeaderboardCell {
    std::string text;
    ImVec4 colour;
};

// The five cells of row i (0 to 9): rank, name, score, level, viruses. Names, levels and
// viruses come from the local rows; the score from the online board when there is one.
std::array<LeaderboardCell, 5> LeaderboardRowCells(int i, const std::vector<HighScoreEntry>& localRows,
                                                   const Leaderboard* online);

}  // namespace UI

// The rain's columns, built once per run for the window width of the first visit.
extern std::vector<UI::CharacterRainColumn> leaderboardRainColumns;
extern bool leaderboardRainReady;

void InitLeaderboardRain(float width);
void RenderLeaderboardRain(float height, float frameSeconds);
