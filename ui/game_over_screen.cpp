// The game-over screen: how the game ended and its figures, the one high-score check of the
// game over (which arms the initials entry), and the way back to the menu.
#include <algorithm>
#include <iostream>
#include <vector>

#include "audio/music_player.h"
#include "components/GAME.h"
#include "components/UI.h"
#include "game/level_flow.h"
#include "scores/high_scores.h"
#include "ui/high_score_screens.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

const MusicPlayer kMusic;

constexpr ImVec4 kBackground(0.0f, 0.0f, 0.0f, 0.9f);
constexpr ImVec4 kCompromisedRed(1.0f, 0.0f, 0.0f, 1.0f);
constexpr ImVec4 kHoveredRed(1.0f, 0.0f, 0.0f, 1.0f);
constexpr ImVec4 kClear(0.0f, 0.0f, 0.0f, 0.0f);

constexpr const char* kReturnLabel = "Return to Menu";

// The high-score check runs once per game over; "Return to Menu" re-arms it.
bool gameOverHandled = false;
int32_t lastGameOverScore = -1;

const char* YesNo(bool answer) { return answer ? "YES" : "NO"; }

// The place of a score in the local table it was just recorded into: ties stand above it.
int32_t LocalRankOf(int32_t score) {
    int32_t rank = 1;
    for (const HighScoreEntry& row : LoadHighScores()) {
        if (row.score > score) ++rank;
    }
    return rank;
}

void DrawOutcome(UI::ScreenContext& context, const GAME::Score& score, int32_t level) {
    const float W = context.width;
    const bool secured = context.registry->view<GAME::Virus>().empty();

    UI::PushScreenFont(context.uiManager->titleFont, context.scale);
    ImGui::SetCursorPosY(context.height * 0.25f);
    if (secured) {
        UI::CentredText(W, "SYSTEM SECURED!", UI::kBrightGreen);
    } else {
        UI::CentredText(W, "SYSTEM COMPROMISED", kCompromisedRed);
    }
    UI::PopScreenFont();

    UI::PushScreenFont(context.uiManager->bodyFont, context.scale);
    UI::CentredText(W, secured ? "All viruses eliminated!" : "Defense protocols failed...");
    ImGui::Spacing();
    ImGui::Spacing();
    UI::CentredNumber(W, "Final Score: %d", score.score, UI::kScoreColour);
    UI::CentredNumber(W, "Level Reached: %d", level, UI::kLevelColour);
    UI::CentredNumber(W, "Viruses Cleared: %d", score.virusesCleared, ImGui::GetStyleColorVec4(ImGuiCol_Text));
    UI::PopScreenFont();
}

// Decides once per game over whether the score earns initials. The local answer is the
// game's own decision (taken by the tick when the game was lost; taken here for a game won
// on the last level), never a fresh look at a file that already holds the game's row.
void CheckForHighScore(entt::registry& registry, const GAME::Score& score, int32_t level) {
    if (gameOverHandled || score.score == lastGameOverScore) return;

    RecordHighScore(registry);
    const auto* decision = registry.ctx().find<GAME::LocalHighScoreDecision>();
    const bool local = decision != nullptr && decision->qualifies;
    const auto* board = registry.ctx().find<UI::Leaderboard>();
    const bool online = board != nullptr && board->Qualifies(score.score);
    if (!local && !online) return;

    gameOverHandled = true;
    lastGameOverScore = score.score;
    std::cout << "\n=== NEW HIGH SCORE DETECTED ===" << std::endl;
    std::cout << "Score: " << score.score << std::endl;
    std::cout << "Level: " << level << std::endl;
    std::cout << "Online leaderboard: " << YesNo(online) << std::endl;
    std::cout << "Local leaderboard: " << YesNo(local) << std::endl;
    if (local) {
        if (decision->recorded) {
            std::cout << "[LocalFile] High score saved with PLR placeholder" << std::endl;
        } else {
            std::cout << "[LocalFile] ERROR: High score could not be saved to the local file" << std::endl;
        }
    }

    int32_t rank = 0;
    if (online) {
        rank = board->RankOf(score.score);
        std::cout << "[OnlineAPI] Rank: " << rank << std::endl;
    } else {
        rank = LocalRankOf(score.score);
        std::cout << "[LocalFile] Rank: " << rank << std::endl;
    }
    ArmInitialEntry(registry, score.score, score.virusesCleared, level, rank);
}

// Ends the game over: nothing of the game is left, and the next game starts afresh.
void ReturnToMenu(UI::ScreenContext& context) {
    entt::registry& registry = *context.registry;
    kMusic.Stop();
    UI::PlayClickSound();
    DestroyGameScore(registry);
    ResetLevel(registry);
    registry.ctx().erase<GAME::ActivePacket>();
    registry.ctx().erase<GAME::LevelProgress>();
    UI::PutGameManagersInMenu(registry);
    registry.ctx().erase<UI::InitialEntryState>();
    context.uiManager->state = UI::UIState::MAIN_MENU;
    std::cout << "[GameOver] Returning to main menu, state set to: " << static_cast<int32_t>(context.uiManager->state)
              << std::endl;
    gameOverHandled = false;
    lastGameOverScore = -1;
}

}  // namespace

void RenderGameOverScreen(UI::ScreenContext& context) {
    entt::registry& registry = *context.registry;
    if (const auto* entry = registry.ctx().find<UI::InitialEntryState>(); entry && entry->active) {
        RenderInitialEntryScreen(context);
        return;
    }

    UI::BeginScreenWindow(context, "Game Over", kBackground);
    auto scores = registry.view<GAME::Score>();
    if (scores.empty()) {
        ImGui::End();
        return;
    }
    const GAME::Score score = registry.get<GAME::Score>(*scores.begin());
    const auto* progress = registry.ctx().find<GAME::LevelProgress>();
    const int32_t level = progress ? progress->currentLevel : 1;

    DrawOutcome(context, score, level);
    CheckForHighScore(registry, score, level);

    const float S = context.scale;
    UI::PushScreenFont(context.uiManager->bodyFont, S);
    // 200 wide unless the label needs more: its last letters would be cut off.
    const float labelWidth = ImGui::CalcTextSize(kReturnLabel).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    const ImVec2 buttonSize(std::max(200.0f * S, labelWidth), 50.0f * S);
    ImGui::SetCursorPosY(context.height * 0.75f);
    UI::CentreCursorForItem(context.width, buttonSize.x);
    UI::PushButtonColours(kHoveredRed, kClear);
    if (ImGui::Button(kReturnLabel, buttonSize)) ReturnToMenu(context);
    UI::PopButtonColours();
    UI::PopScreenFont();
    ImGui::End();
}
