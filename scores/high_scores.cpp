// Reading and writing "highscores.dat". The file is the only copy of the table, so it is
// replaced as a whole (app/file_replace.h) and never saved over when it could not be read.
#include "scores/high_scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <limits>
#include <sstream>

#include <sys/stat.h>

#include "platform/file_read.h"
#include "app/file_replace.h"

const std::string highScoreFileName = "highscores.dat";

namespace {

constexpr size_t kMaxRowsWritten = 10;

// Base-10 like strtol: leading white space, optional sign, digits; trailing text ignored.
bool ParseScoreNumber(const std::string& text, int32_t& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

HighScoreLine ParseHighScoreLine(const std::string& text, HighScoreEntry& row) {
    std::string line = text;
    // A table copied from a Windows machine keeps its CR; it is not part of the date.
    if (!line.empty() && line.back() == '\r') line.pop_back();

    std::istringstream fields(line);
    std::string initials, scoreText, levelText, virusesText, date;
    if (!std::getline(fields, initials, '|') || !std::getline(fields, scoreText, '|') ||
        !std::getline(fields, levelText, '|') || !std::getline(fields, virusesText, '|') ||
        !std::getline(fields, date, '|')) {
        return HighScoreLine::Skipped;  // too few fields, or nothing after the fourth "|"
    }
    HighScoreEntry parsed;
    parsed.initials = initials;
    parsed.date = date;
    if (!ParseScoreNumber(scoreText, parsed.score) || !ParseScoreNumber(levelText, parsed.level) ||
        !ParseScoreNumber(virusesText, parsed.virusesCleared)) {
        return HighScoreLine::Corrupted;
    }
    row = std::move(parsed);
    return HighScoreLine::Row;
}

std::string FormatHighScoreLine(const HighScoreEntry& row) {
    std::string line = row.initials + '|' + std::to_string(row.score) + '|' + std::to_string(row.level) + '|' +
                       std::to_string(row.virusesCleared) + '|' + row.date;
    // A line that ends right after its fourth "|" is skipped when read, and a CR at the end of
    // a line is taken for a Windows line end; a closing "|" keeps such a date as it is.
    if (row.date.empty() || row.date.back() == '\r') line += '|';
    return line;
}

void SortHighScores(std::vector<HighScoreEntry>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score > b.score; });
}

void AddHighScoreRow(std::vector<HighScoreEntry>& rows, HighScoreEntry row) {
    rows.push_back(std::move(row));
    SortHighScores(rows);
    if (rows.size() > kMaxRowsWritten) rows.resize(kMaxRowsWritten);
}

HighScoreTable ReadHighScoreTable() {
    HighScoreTable table;
    std::string contents;
    // Only a file that does not exist is "missing": any other failure to open or read it
    // leaves its content unknown.
    const FileRead read = ReadWholeFile(highScoreFileName, contents);
    if (read.error == ENOENT) {
        std::cout << "[HighScore] No existing high score file found" << std::endl;
        return table;
    }
    if (read.error != 0) {
        std::cout << "[HighScore] ERROR: Could not read " << highScoreFileName << ": " << read.reason << std::endl;
        table.readable = false;
        return table;
    }

    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        HighScoreEntry row;
        switch (ParseHighScoreLine(line, row)) {
            case HighScoreLine::Row: table.rows.push_back(std::move(row)); break;
            case HighScoreLine::Corrupted: std::cout << "[HighScore] Skipping corrupted entry" << std::endl; break;
            case HighScoreLine::Skipped: break;
        }
    }
    SortHighScores(table.rows);
    std::cout << "[HighScore] Loaded " << table.rows.size() << " high scores" << std::endl;
    return table;
}

std::vector<HighScoreEntry> LoadHighScores() { return ReadHighScoreTable().rows; }

bool TableTakesScore(const HighScoreTable& table, int32_t score) {
    if (!table.readable) return false;
    return table.rows.size() < kMaxRowsWritten || score > table.rows.back().score;
}

bool QualifiesForHighScore(int32_t score) { return TableTakesScore(ReadHighScoreTable(), score); }

bool SaveHighScores(const std::vector<HighScoreEntry>& rows) {
    const size_t count = std::min(rows.size(), kMaxRowsWritten);
    std::string text;
    for (size_t i = 0; i < count; ++i) text += FormatHighScoreLine(rows[i]) + '\n';

    // Refused at the open, at the write (a full disk) or for what stands there (a device):
    // either way the player learns which file and why.
    const std::string failure = ReplaceFileContents(highScoreFileName, text, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (!failure.empty()) {
        std::cout << "[HighScore] ERROR: Could not save " << highScoreFileName << ": " << failure << std::endl;
        return false;
    }
    std::cout << "[HighScore] Saved " << count << " high scores" << std::endl;
    return true;
}

std::string CurrentLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
    return text;
}
