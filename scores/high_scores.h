#pragma once
// The local high-score table: the ten best games of this installation, kept only in the
// text file "highscores.dat" in the working folder. Every call reads the file afresh and
// every change is written back at once, so all callers see the latest saved state.
#include <cstdint>
#include <string>
#include <vector>

#include <entt/entt.hpp>

struct HighScoreEntry {
  std::string initials;  // "PLR" until the player has entered three letters
  int32_t score = 0;
  int32_t level = 0;
  int32_t virusesCleared = 0;
  std::string date;  // local date the row was recorded, "%Y-%m-%d"
};

extern const std::string highScoreFileName;

// Reads and sorts the table (highest score first, ties in file order).
std::vector<HighScoreEntry> LoadHighScores();

// True when the table has room, or the score beats its lowest row (a tie does not).
bool QualifiesForHighScore(int32_t score);

// Writes the first ten rows, replacing the file as a whole; false when it could not be
// written (the previous file is then left as it was).
bool SaveHighScores(const std::vector<HighScoreEntry>& rows);

// Records the current game with the placeholder initials "PLR" when its score qualifies.
// The decision is taken once per game and kept in GAME::LocalHighScoreDecision (qualifies,
// recorded), which the game-over screen reads: a second call for the same game neither
// tests the file again nor adds a second row.
void RecordHighScore(entt::registry& registry);

// Forgets this game's decision; done when a new game starts and when the menu is shown.
void ForgetLocalHighScoreDecision(entt::registry& registry);

// Today's local date in the table's "%Y-%m-%d" form.
std::string CurrentLocalDate();
