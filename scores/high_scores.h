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

inline bool operator==(const HighScoreEntry& a, const HighScoreEntry& b) {
    return a.initials == b.initials && a.score == b.score && a.level == b.level &&
           a.virusesCleared == b.virusesCleared && a.date == b.date;
}

extern const std::string highScoreFileName;

// What one read of the file found.
struct HighScoreTable {
    std::vector<HighScoreEntry> rows;  // in table order
    // False when the file exists but could not be read (the error line is written): the rows
    // are then unknown, and nothing may be saved over the file.
    bool readable = true;
};

// Reads and sorts the table. A missing file is an empty table.
HighScoreTable ReadHighScoreTable();
// The rows of ReadHighScoreTable.
std::vector<HighScoreEntry> LoadHighScores();

// The one qualifying rule: the table has room, or the score beats its lowest row (a tie does
// not). A table that could not be read takes nothing.
bool TableTakesScore(const HighScoreTable& table, int32_t score);
// TableTakesScore on the file as it is now.
bool QualifiesForHighScore(int32_t score);

// Table order: highest score first, equal scores in the order they stood.
void SortHighScores(std::vector<HighScoreEntry>& rows);
// Adds a row in table order (after the rows it ties with) and keeps the best ten.
void AddHighScoreRow(std::vector<HighScoreEntry>& rows, HighScoreEntry row);

// One line of the file (without its line break) and what became of it.
enum class HighScoreLine { Row, Skipped, Corrupted };
HighScoreLine ParseHighScoreLine(const std::string& line, HighScoreEntry& row);
// The line a row is saved as, without its line break; ParseHighScoreLine reads it back to
// the same row.
std::string FormatHighScoreLine(const HighScoreEntry& row);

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
