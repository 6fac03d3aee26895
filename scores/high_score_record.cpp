// Recording a finished game in the local table. The decision whether this game qualifies
// is taken once and kept in the context: a game over used to be recorded by the tick and
// again by the game-over screen, which found the first row in the file and could add a
// second "PLR" row for the same game.
#include <iostream>

#include "components/GAME.h"
#include "scores/high_scores.h"

void RecordHighScore(entt::registry& registry) {
    if (registry.ctx().contains<GAME::LocalHighScoreDecision>()) return;  // this game is settled

    auto scores = registry.view<GAME::Score>();
    if (scores.empty()) {
        std::cout << "[HighScore] No score to save" << std::endl;
        return;
    }
    const GAME::Score score = registry.get<GAME::Score>(*scores.begin());
    const auto* progress = registry.ctx().find<GAME::LevelProgress>();
    const int32_t level = progress ? progress->currentLevel : 1;

    GAME::LocalHighScoreDecision& decision = registry.ctx().emplace<GAME::LocalHighScoreDecision>();
    const HighScoreTable current = ReadHighScoreTable();
    if (!current.readable) return;  // the error line is written; the file is left alone
    if (!TableTakesScore(current, score.score)) {
        std::cout << "[HighScore] Score " << score.score << " did not make the leaderboard" << std::endl;
        return;
    }
    decision.qualifies = true;

    // Read afresh for the new row, as every use of the table reads the file.
    HighScoreTable table = ReadHighScoreTable();
    if (!table.readable) return;
    AddHighScoreRow(table.rows, {"PLR", score.score, level, score.virusesCleared, CurrentLocalDate()});

    if (!SaveHighScores(table.rows)) return;  // the error line is written; the old table stands
    decision.recorded = true;
    std::cout << "[HighScore] NEW HIGH SCORE! Score: " << score.score << " Level: " << level << " (Awaiting initials)"
              << std::endl;
}

void ForgetLocalHighScoreDecision(entt::registry& registry) { registry.ctx().erase<GAME::LocalHighScoreDecision>(); }
