/*
 * Draws the high-score screen over a digit rain. The rain columns are built once, from the width
 * of the first frame, and then fall and refresh a little each frame. Every frame the screen
 * reloads the local score file, looks up the online Leaderboard in the registry context, and
 * prints where each shown value came from. Rows come from LeaderboardRowCells, which takes the
 * score from the online board when there is one and the local file otherwise, while the name,
 * level and viruses always come from the local file. Sizes scale with W / 1920.
 */
#include "ui/leaderboard_screen.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>

#include "ui/screen_style.h"
#include "ui/screens.h"

// Declared outside the anonymous namespace, so these have external linkage. The ready flag keeps
// the columns from being rebuilt after the first frame.
std::vector<UI::CharacterRainColumn> leaderboardRainColumns;
bool leaderboardRainReady = false;

namespace {

constexpr char kRainAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@#$%^&*()";
constexpr int kRainAlphabetSize = sizeof(kRainAlphabet) - 1;  // 72
// The spacing between columns. A width of 1920 gives 160 columns.
constexpr float kColumnWidth = 12.0f;
// The vertical distance between letters within a column.
constexpr float kCharHeight = 18.0f;

constexpr ImVec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);
constexpr ImVec4 kGrey(0.4f, 0.4f, 0.4f, 1.0f);
constexpr ImVec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);

// The rain's letters come from the C generator the program seeds at start-up.
char RandomRainChar() { return kRainAlphabet[std::rand() % kRainAlphabetSize]; }

// A uniform draw in [0, 1): the top 24 bits of one output, so the float never rounds up to 1.
float Uniform(std::mt19937& engine) { return static_cast<float>(engine() >> 8) * (1.0f / 16777216.0f); }

// The length is cut down to an int. Each letter's starting fade is j / count; for a count of 10,
// that is 0, 0.1, up to 0.9. Because the fades start apart, the letters refresh at different
// moments.
void FillColumn(UI::CharacterRainColumn& column) {
    const int count = static_cast<int>(column.length);
    column.chars.clear();
    column.charFade.clear();
    for (int j = 0; j < count; ++j) {
        column.chars.push_back(RandomRainChar());
        column.charFade.push_back(static_cast<float>(j) / static_cast<float>(count));
    }
}

// The text is cut off at 31 characters, which is more than any int needs here.
std::string Format(const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The first three ranks each get their own colour, and every later rank is green.
ImVec4 RankColour(int i) {
    switch (i) {
        case 0: return ImVec4(1.0f, 0.84f, 0.0f, 1.0f);
        case 1: return ImVec4(0.75f, 0.75f, 0.75f, 1.0f);
        case 2: return ImVec4(0.8f, 0.5f, 0.2f, 1.0f);
        default: return kGreen;
    }
}

// Called from the render function, so this prints on every frame.
void PrintConsoleBlock(std::size_t localCount, const UI::Leaderboard* online) {
    std::cout << "[LOCAL] Loaded " << localCount << " local scores from file" << std::endl;
    if (online) {
        std::cout << "\n[ONLINE] API Leaderboard Found!" << std::endl;
        std::cout << "[ONLINE] Raw API Scores:" << std::endl;
        // Reads all ten online scores.
        for (int i = 0; i < 10; ++i) std::cout << "  [API] Score #" << i << ": " << online->scores[i] << std::endl;
    } else {
        std::cout << "\n[ERROR] NO ONLINE LEADERBOARD FOUND IN REGISTRY!" << std::endl;
    }
}

void PrintScoreSource(int i, const std::vector<HighScoreEntry>& localRows, const UI::Leaderboard* online) {
    if (online) {
        std::cout << "[DISPLAY] Rank #" << i + 1 << " showing API score: " << online->scores[i] << std::endl;
    } else if (i < static_cast<int>(localRows.size())) {
        std::cout << "[DISPLAY] Rank #" << i + 1 << " showing LOCAL score: " << localRows[i].score << std::endl;
    }
}

}  // namespace

namespace UI {

// Returns the five cells of row i. The rank always shows. The name, level and viruses come from
// local row i, with grey placeholders when that row is missing. The score comes from the online
// board whenever it exists, even when the local row doesn't. With a board and three local rows,
// row 5 shows "---", scores[5], 0 and 0.
std::array<LeaderboardCell, 5> LeaderboardRowCells(int i, const std::vector<HighScoreEntry>& localRows,
                                                   const Leaderboard* online) {
    const bool hasLocal = i < static_cast<int>(localRows.size());
    std::array<LeaderboardCell, 5> cells;
    cells[0] = {Format("#%d", i + 1), RankColour(i)};
    // The top row's name gets a brighter yellow than the other rows.
    cells[1] = hasLocal ? LeaderboardCell{localRows[i].initials, i == 0 ? kYellow : ImVec4(0.9f, 0.9f, 0.0f, 1.0f)}
                        : LeaderboardCell{"---", kGrey};
    if (online) {
        cells[2] = {Format("%d", online->scores[i]), ImVec4(0.0f, 1.0f, 1.0f, 1.0f)};
    } else if (hasLocal) {
        cells[2] = {Format("%d (local)", localRows[i].score), ImVec4(0.7f, 0.7f, 0.0f, 1.0f)};
    } else {
        cells[2] = {"0", kGrey};
    }
    if (hasLocal) {
        cells[3] = {Format("%d", localRows[i].level), kYellow};
        cells[4] = {Format("%d", localRows[i].virusesCleared), ImVec4(0.0f, 1.0f, 0.5f, 1.0f)};
    } else {
        cells[3] = {"0", kGrey};
        cells[4] = {"0", kGrey};
    }
    return cells;
}

}  // namespace UI

void InitLeaderboardRain(float width) {
    // Seeded once, from random_device, on the first call. RenderLeaderboardRain has its own
    // separate engine.
    static std::mt19937 engine{std::random_device{}()};
    leaderboardRainColumns.clear();
    // The division is truncated, so any part of a column's width left at the right edge is
    // dropped.
    const int count = static_cast<int>(width / kColumnWidth);
    for (int i = 0; i < count; ++i) {
        UI::CharacterRainColumn column;
        column.x = kColumnWidth * static_cast<float>(i);
        // Columns start from -500 to 0 above the top, so they enter at staggered times. Speed
        // falls in [30, 100) px/s and length in [10, 30).
        column.y = 500.0f * Uniform(engine) - 500.0f;
        column.speed = 70.0f * Uniform(engine) + 30.0f;
        column.length = 20.0f * Uniform(engine) + 10.0f;
        FillColumn(column);
        leaderboardRainColumns.push_back(std::move(column));
    }
    leaderboardRainReady = true;
}

void RenderLeaderboardRain(float height, float frameSeconds) {
    static std::mt19937 engine{std::random_device{}()};
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    for (UI::CharacterRainColumn& column : leaderboardRainColumns) {
        // y marks the head of the column. The letters after it are drawn upward from it.
        column.y += column.speed * frameSeconds;
        for (std::size_t k = 0; k < column.charFade.size(); ++k) {
            // Each letter's fade rises by 0.5 per second. When it passes 1, the letter is swapped
            // for a new one and its fade starts again from 0.
            column.charFade[k] += 0.5f * frameSeconds;
            if (column.charFade[k] > 1.0f) {
                column.charFade[k] = 0.0f;
                column.chars[k] = RandomRainChar();
            }
        }
        // When the head has gone more than length * 20 past the bottom, the column restarts at -50
        // with a new speed and length and newly drawn letters.
        if (column.y > column.length * 20.0f + height) {
            column.y = -50.0f;
            column.speed = 70.0f * Uniform(engine) + 30.0f;
            column.length = 20.0f * Uniform(engine) + 10.0f;
            FillColumn(column);
        }
        const float count = static_cast<float>(column.chars.size());
        for (std::size_t k = 0; k < column.chars.size(); ++k) {
            // Letter 0 sits at y, and each later letter sits 18 pixels higher.
            const float y = column.y - kCharHeight * static_cast<float>(k);
            // Letters more than 20 pixels off screen are skipped.
            if (y <= -20.0f || y >= height + 20.0f) continue;
            // Brightness falls off quadratically along the trail. With 20 letters, letter 10 has a
            // fade of 0.5 and an alpha of 0.125. The head, letter 0, is drawn in a pale cyan.
            const float fade = 1.0f - static_cast<float>(k) / count;
            const float alpha = 0.5f * fade * fade;
            const ImVec4 colour =
                k == 0 ? ImVec4(0.8f, 1.0f, 1.0f, alpha) : ImVec4(0.0f, 0.9f * fade * fade, 0.0f, alpha);
            const char text[2] = {column.chars[k], '\0'};
            drawList->AddText(ImVec2(column.x, y), ImGui::ColorConvertFloat4ToU32(colour), text);
        }
    }
}

void RenderLeaderboardScreen(UI::ScreenContext& context) {
    static UI::AnimationClock rainClock;
    static bool backWasHovered = false;
    const float W = context.width;
    const float H = context.height;
    const float c = W / 1920.0f;  // this screen scales with the width alone
    entt::registry& registry = *context.registry;
    UI::UIManager& ui = *context.uiManager;

    std::cout << "=== LEADERBOARD SCREEN REFRESH ===" << std::endl;
    UI::BeginScreenWindow(context, "Leaderboard Screen", ImVec4(0.0f, 0.0f, 0.0f, 1.0f));
    if (!leaderboardRainReady) InitLeaderboardRain(W);
    // The rain goes into this window's draw list before the table, so the table's text is drawn
    // over it.
    RenderLeaderboardRain(H, UI::TakeTimeStep(rainClock));

    // The title's scale stays on for the table below it.
    UI::PushScreenFont(ui.titleFont, c);
    ImGui::SetCursorPosY(H * 0.12f);
    UI::CentredText(W, "HIGH SCORES", kGreen);
    ImGui::PopFont();
    ImGui::Spacing();
    ImGui::Spacing();

    // The file is read again on every frame.
    const std::vector<HighScoreEntry> localRows = LoadHighScores();
    const UI::Leaderboard* online = registry.ctx().find<UI::Leaderboard>();
    PrintConsoleBlock(localRows.size(), online);

    UI::PushScreenFont(ui.bodyFont, c);
    // The left edges of the five columns. At W = 1920 they are 610, 760, 910, 1080 and 1210.
    const float columns[5] = {W * 0.5f - 350.0f * c, W * 0.5f - 200.0f * c, W * 0.5f - 50.0f * c, W * 0.5f + 120.0f * c,
                              W * 0.5f + 250.0f * c};
    const char* const headers[5] = {"RANK", "NAME", "SCORE (API)", "LEVEL", "VIRUSES"};
    ImGui::SetCursorPosY(H * 0.24f);
    for (int column = 0; column < 5; ++column) {
        // SameLine keeps each header on one line, and SetCursorPosX then moves it to its fixed
        // column.
        if (column > 0) ImGui::SameLine();
        ImGui::SetCursorPosX(columns[column]);
        ImGui::TextColored(kGreen, "%s", headers[column]);
    }

    std::cout << "\n[DISPLAY] Rendering leaderboard entries:" << std::endl;
    for (int i = 0; i < 10; ++i) {
        // Rows start 43 * c below the headers and are 38 * c apart. At H = 1080 and c = 1, row 0
        // is at 302.2 and row 9 at 644.2.
        ImGui::SetCursorPosY(H * 0.24f + 43.0f * c + 38.0f * c * static_cast<float>(i));
        PrintScoreSource(i, localRows, online);
        const std::array<UI::LeaderboardCell, 5> cells = UI::LeaderboardRowCells(i, localRows, online);
        for (int column = 0; column < 5; ++column) {
            if (column > 0) ImGui::SameLine();
            ImGui::SetCursorPosX(columns[column]);
            ImGui::TextColored(cells[column].colour, "%s", cells[column].text.c_str());
        }
    }

    ImGui::SetCursorPosY(H * 0.85f);
    ImGui::SetCursorPosX(W * 0.5f - 100.0f * c);
    UI::PushButtonColours(ImVec4(1.0f, 0.0f, 0.0f, 1.0f), ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
    // Leaving the screen does not reset the rain, so a later visit continues the same columns.
    if (ImGui::Button("Back", ImVec2(200.0f * c, 50.0f * c))) {
        UI::PlayClickSound();
        UI::PutGameManagersInMenu(registry);
        ui.state = UI::UIState::MAIN_MENU;
        std::cout << "[Leaderboard] Returning to main menu" << std::endl;
    }
    UI::PlayHoverSoundOnEntry(backWasHovered);
    UI::PopButtonColours();
    UI::PopScreenFont();
    ImGui::End();
}
