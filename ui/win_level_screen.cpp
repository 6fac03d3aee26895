// The level-win screen: a won game's figures and, once per game over, a qualifying score
// entered into the online board's rows and the configuration's "Leaderboard" section.
// Nothing in the game switches to this screen: a won game ends on the game-over screen,
// which shows the same outcome and offers initials and the way back to the menu.
#include <algorithm>
#include <iostream>

#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "ui/high_score_screens.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

constexpr ImGuiWindowFlags kWinWindowFlags =
    ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
constexpr float kWinFontFactor = 2.5f;
constexpr size_t kBoardRows = 10;

void DrawWin(UI::ScreenContext& context, const GAME::Score& score) {
    const float W = context.width;
    const float factor = kWinFontFactor * context.scale;
    UI::PushScreenFont(context.uiManager->titleFont, factor);
    ImGui::SetCursorPosY(context.height * 0.2f);
    UI::CentredText(W, "SYSTEM SECURED!", UI::kBrightGreen);
    UI::PopScreenFont();

    UI::PushScreenFont(context.uiManager->bodyFont, factor);
    UI::CentredText(W, "All viruses eliminated!");
    ImGui::Spacing();
    ImGui::Spacing();
    UI::CentredNumber(W, "Final Score: %d", score.score, UI::kScoreColour);
    UI::CentredNumber(W, "Viruses Cleared: %d", score.virusesCleared, ImGui::GetStyleColorVec4(ImGuiCol_Text));
    UI::PopScreenFont();
}

// Adds the score as a "PLR" row of the board (ties stay above it) and keeps the best ten.
void InsertIntoBoard(entt::registry& registry, UI::Leaderboard& board, const GAME::Score& score) {
    const int32_t rank = board.RankOf(score.score);
    std::cout << "\n=== NEW HIGH SCORE ===" << std::endl;
    std::cout << "Score: " << score.score << std::endl;
    std::cout << "Rank: " << rank << std::endl;

    board.entries.push_back({"PLR", score.score, score.virusesCleared});
    std::stable_sort(board.entries.begin(), board.entries.end(),
                     [](const UI::LeaderboardEntry& a, const UI::LeaderboardEntry& b) { return a.score > b.score; });
    if (board.entries.size() > kBoardRows) board.entries.resize(kBoardRows);

    if (const auto* config = registry.ctx().find<UTIL::Config>()) board.SaveToConfig(config->gameConfig);
    std::cout << "High score saved to config!" << std::endl;
    ArmInitialEntry(registry, score.score, score.virusesCleared, 1, rank);
}

}  // namespace

void RenderWinLevelScreen(UI::ScreenContext& context) {
    static bool winHighScoreHandled = false;
    entt::registry& registry = *context.registry;

    ImGui::SetNextWindowSize(ImVec2(context.width, context.height));
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f), ImGuiCond_None, ImVec2(0.0f, 0.0f));
    ImGui::Begin("Game Over", nullptr, kWinWindowFlags);

    auto scores = registry.view<GAME::Score>();
    if (!scores.empty()) {
        const GAME::Score score = registry.get<GAME::Score>(*scores.begin());
        DrawWin(context, score);
        if (UI::Leaderboard* board = registry.ctx().find<UI::Leaderboard>()) {
            if (!winHighScoreHandled && board->Qualifies(score.score)) {
                winHighScoreHandled = true;
                InsertIntoBoard(registry, *board, score);
            }
            if (registry.view<GAME::GameOver>().empty()) winHighScoreHandled = false;
        }
    }
    ImGui::End();
}
