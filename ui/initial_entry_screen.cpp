// The initials entry: three letters typed with the arrow keys and confirmed with Enter, then
// stored on the online board (when the score beats its tenth) and in this game's own row of
// the local table.
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

#include "components/GAME.h"
#include "components/UI.h"
#include "components/UTIL.h"
#include "scores/high_scores.h"
#include "ui/high_score_screens.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

constexpr ImVec4 kBackground(0.0f, 0.0f, 0.0f, 0.95f);
constexpr ImVec4 kTitleYellow(1.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kHintGrey(0.7f, 0.7f, 0.7f, 1.0f);

// The number of initials. It is also the modulus that makes the selected letter wrap around.
constexpr int kLetters = 3;

// The keys the entry reads, in the order their presses are handled.
enum EntryKey { KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_COUNT };
// Indexed by EntryKey, so the order here must match the enum.
constexpr int kEntryKeyCodes[KEY_COUNT] = {UTIL::InputCode::UP, UTIL::InputCode::DOWN, UTIL::InputCode::LEFT,
                                           UTIL::InputCode::RIGHT, UTIL::InputCode::ENTER};

void DrawEntry(UI::ScreenContext& context, UI::InitialEntryState& entry) {
    const float W = context.width;
    const float H = context.height;
    const float S = context.scale;

    UI::PushScreenFont(context.uiManager->titleFont, S);
    ImGui::SetCursorPosY(H * 0.25f);
    UI::CentredText(W, "NEW HIGH SCORE!", kTitleYellow);
    UI::PopScreenFont();

    UI::PushScreenFont(context.uiManager->bodyFont, S);
    const ImVec4 plain = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    // Each row is placed below the one before it. At H = 1080 and S = 1, the rows fall at 370,
    // 430, 490, 570 and 630.
    const float y1 = H * 0.25f + 100.0f * S;
    const float y2 = y1 + 60.0f * S;
    const float y3 = y2 + 60.0f * S;
    const float y4 = y3 + 80.0f * S;
    const float y5 = y4 + 60.0f * S;
    ImGui::SetCursorPosY(y1);
    UI::CentredNumber(W, "Score: %d", entry.score, UI::kScoreColour);
    ImGui::SetCursorPosY(y2);
    UI::CentredNumber(W, "Rank: #%d", entry.rank, plain);
    ImGui::SetCursorPosY(y3);
    UI::CentredNumber(W, "Level Completed: %d", entry.level, UI::kLevelColour);
    ImGui::SetCursorPosY(y4);
    UI::CentredText(W, "Enter Your Initials:");

    for (int i = 0; i < kLetters; ++i) {
        const char letter[2] = {entry.initials[i], '\0'};
        ImVec4 colour = UI::kBrightGreen;
        if (i == entry.selectedLetter) {
            // The blink timer advances only while its letter is selected, and it runs as part of
            // drawing. The alpha swings between 0 and 1 at sin(5t), a period of about 1.26 s.
            entry.blinkTimer += ImGui::GetIO().DeltaTime;
            colour = ImVec4(1.0f, 1.0f, 0.0f, 0.5f + 0.5f * std::sin(5.0f * entry.blinkTimer));
        }
        // The three letters sit at W / 2 plus -60, -10 and 40 (times S), spaced 50 apart.
        ImGui::SetCursorPos(ImVec2(W * 0.5f + (-60.0f + 50.0f * static_cast<float>(i)) * S, y5));
        ImGui::TextColored(colour, "%s", letter);
    }
    ImGui::SetCursorPosY(y5 + 80.0f * S);
    UI::CentredText(W, "Arrow Keys: Change Letter | Enter: Confirm", kHintGrey);
    UI::PopScreenFont();
}

// Sends the new top ten when the score beats the board's tenth score.
void SaveOnline(entt::registry& registry, int32_t score) {
    UI::Leaderboard* board = registry.ctx().find<UI::Leaderboard>();
    // With no board in the context, nothing is sent online.
    if (board == nullptr) return;
    std::cout << "[OnlineAPI] Attempting to save score to online leaderboard..." << std::endl;
    // scores[9] is the tenth entry. A score equal to it does not qualify; only a strictly higher
    // score does.
    const int32_t lowest = board->scores[9];
    if (score <= lowest) {
        std::cout << "Score " << score << " did not qualify for leaderboard (lowest: " << lowest << ")" << std::endl;
        std::cout << "[OnlineAPI] ? Failed to save score to online leaderboard" << std::endl;
        return;
    }
    // The new score overwrites the tenth, and a descending sort moves it into place. For example,
    // with a tenth of 500, a score of 750 replaces 500 and rises above every lower score.
    board->scores[9] = score;
    std::sort(std::begin(board->scores), std::end(board->scores), std::greater<int32_t>());
    // The in-memory scores are changed before the save. RebuildEntries runs only when the save
    // succeeds.
    if (board->api.SaveScores(board->scores)) {
        board->RebuildEntries();
        std::cout << "Successfully saved score: " << score << std::endl;
        std::cout << "[OnlineAPI] ? Score successfully saved to online leaderboard!" << std::endl;
    } else {
        std::cout << "Error saving scores to API" << std::endl;
        std::cout << "[OnlineAPI] ? Failed to save score to online leaderboard" << std::endl;
    }
}

// Renames this game's own "PLR" row. A game that recorded no row (it made the online board
// only, or its row could not be written) leaves every row alone, also rows of other players
// that happen to share its score and level.
void SaveLocal(entt::registry& registry, const UI::InitialEntryState& entry) {
    std::vector<HighScoreEntry> rows = LoadHighScores();
    const auto* decision = registry.ctx().find<GAME::LocalHighScoreDecision>();
    const bool ownRowWritten = decision != nullptr && decision->recorded;
    const auto own =
        !ownRowWritten ? rows.end() : std::find_if(rows.begin(), rows.end(), [&](const HighScoreEntry& row) {
            return row.initials == "PLR" && row.score == entry.score;
        });
    if (own == rows.end()) {
        std::cout << "[LocalFile] ? Could not find entry to update!" << std::endl;
        return;
    }
    own->initials = entry.initials;
    std::cout << "[LocalFile] Updated entry with initials: " << entry.initials << std::endl;
    // The whole table is written back, not just the renamed row.
    if (SaveHighScores(rows)) {
        std::cout << "[LocalFile] ? Successfully saved to local file!" << std::endl;
    } else {
        std::cout << "[LocalFile] ? Failed to save to local file!" << std::endl;
    }
}

void Confirm(entt::registry& registry, UI::InitialEntryState& entry) {
    std::cout << "\n=== SAVING HIGH SCORE ===" << std::endl;
    std::cout << "Initials: " << entry.initials << std::endl;
    std::cout << "Score: " << entry.score << std::endl;
    std::cout << "Level: " << entry.level << std::endl;
    UI::PlayClickSound();
    // Online is attempted before local, and each is attempted whatever the other's outcome.
    SaveOnline(registry, entry.score);
    SaveLocal(registry, entry);
    // Clearing active makes the game-over state draw the game-over screen again instead of this
    // entry.
    entry.active = false;
}

// Letters wrap around. 'A' with a step of -1 gives (0 - 1 + 26) % 26 = 25, which is 'Z', and 'Z'
// with +1 gives 'A'. The +26 keeps the left operand of % from going negative.
char StepLetter(char letter, int step) { return static_cast<char>('A' + (letter - 'A' + step + 26) % 26); }

}  // namespace

void ArmInitialEntry(entt::registry& registry, int32_t score, int32_t virusesCleared, int32_t level, int32_t rank) {
    UI::InitialEntryState& entry = registry.ctx().emplace<UI::InitialEntryState>();
    // Overwrites any earlier entry with defaults, so the letters, the selection and the blink
    // timer all start fresh.
    entry = UI::InitialEntryState{};
    entry.active = true;
    entry.score = score;
    entry.virusesCleared = virusesCleared;
    entry.level = level;
    entry.rank = rank;
}

void RenderInitialEntryScreen(UI::ScreenContext& context) {
    // Each key acts on the frame it goes down; these hold the keys of the previous entry frame.
    static bool keyWasDown[KEY_COUNT] = {};
    entt::registry& registry = *context.registry;
    // Returns the state armed by ArmInitialEntry.
    UI::InitialEntryState& entry = registry.ctx().emplace<UI::InitialEntryState>();

    UI::BeginScreenWindow(context, "Initial Entry", kBackground);
    DrawEntry(context, entry);

    bool pressed[KEY_COUNT] = {};
    bool down[KEY_COUNT] = {};
    for (int key = 0; key < KEY_COUNT; ++key) {
        down[key] = UI::IsKeyDown(context, kEntryKeyCodes[key]);
        // A key counts as pressed only on the frame it goes from up to down, so holding Up steps
        // the letter once.
        pressed[key] = down[key] && !keyWasDown[key];
    }
    // The reference is taken before Left or Right moves the selection. If both kinds of key are
    // pressed in the same frame, Up and Down change the letter that was selected first.
    char& letter = entry.initials[entry.selectedLetter];
    if (pressed[KEY_UP]) letter = StepLetter(letter, 1);
    if (pressed[KEY_DOWN]) letter = StepLetter(letter, -1);
    // Adding 2 modulo 3 is one step left with wrap-around: 0 goes to 2, and 1 goes to 0.
    if (pressed[KEY_LEFT]) entry.selectedLetter = (entry.selectedLetter + 2) % kLetters;
    if (pressed[KEY_RIGHT]) entry.selectedLetter = (entry.selectedLetter + 1) % kLetters;
    // Confirm runs after this frame's letter changes, so those changes are saved.
    if (pressed[KEY_ENTER]) Confirm(registry, entry);
    // The static key states carry over to the next frame that draws this screen.
    std::copy(std::begin(down), std::end(down), std::begin(keyWasDown));
    ImGui::End();
}
