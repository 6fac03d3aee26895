// The online board's rows and the rules that place a score among them.
#include <iostream>

#include "components/UI.h"
#include "scores/leaderboard_load.h"

namespace UI {

// Both constructors reserve room for exactly the ten rows RebuildEntries pushes.
Leaderboard::Leaderboard() { entries.reserve(10); }

Leaderboard::Leaderboard(const std::string& id, const std::string& host, const std::string& hostOrigin)
    : accessId(id), api(id, host, hostOrigin) {
    entries.reserve(10);
}

// A board with fewer than ten rows takes any score; a full one takes a score only when it beats
// the score of the last row, so a tie with that row does not qualify.
bool Leaderboard::Qualifies(int32_t score) const { return entries.size() < 10 || entries.back().score < score; }

// The rank is 1 plus the number of rows scoring at least as much, so a tie ranks below the rows it
// equals. With rows 1000 down to 100, a score of 950 gets rank 2, and a score of 100 gets 0
// because the full board's last row already holds 100.
int32_t Leaderboard::RankOf(int32_t score) const {
    if (entries.size() >= 10 && entries.back().score >= score) return 0;
    int32_t rank = 1;
    for (const LeaderboardEntry& entry : entries) {
        if (entry.score >= score) ++rank;
    }
    return rank;
}

void Leaderboard::RebuildEntries() {
    // Cleared first, so a second rebuild replaces the rows instead of adding ten more.
    entries.clear();
    for (int i = 1; i <= 10; ++i) entries.push_back({"Score " + std::to_string(i), scores[i - 1], 0});
}

}  // namespace UI

void LoadOnlineScores(UI::Leaderboard& board) {
    if (board.api.FetchScores(board.scores)) {
        board.RebuildEntries();
        std::cout << "Successfully loaded " << board.entries.size() << " scores from API\n";
    } else {
        std::cout << "Error getting scores from API\n"
                  << "Failed to load from API, initializing with default scores\n";
        // The default scores fall in steps of 100, from 1000 for the first row to 100 for the
        // tenth.
        for (int i = 0; i < 10; ++i) board.scores[i] = 1000 - 100 * i;
        board.RebuildEntries();
    }
    std::cout << "Leaderboard initialized with " << board.entries.size() << " entries\n"
              << "=== Leaderboard Initialization Complete ===" << std::endl;
}
