// Reading and writing "highscores.dat". The file is the only copy of the table, so a save
// goes to a temporary file beside it first and replaces the old file only once every byte
// has been written: a crash or a full disk mid-save leaves the previous table intact.
#include "scores/high_scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

const std::string highScoreFileName = "highscores.dat";

namespace {

constexpr size_t kMaxRowsWritten = 10;

enum class NumberField { Ok, Invalid };

// Base-10 like strtol: leading white space, optional sign, digits; trailing text ignored.
NumberField ParseScoreNumber(const std::string& text, int32_t& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
      value > std::numeric_limits<int32_t>::max()) {
    return NumberField::Invalid;
  }
  out = static_cast<int32_t>(value);
  return NumberField::Ok;
}

void SortTable(std::vector<HighScoreEntry>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const HighScoreEntry& a, const HighScoreEntry& b) { return a.score > b.score; });
}

}  // namespace

std::vector<HighScoreEntry> LoadHighScores() {
  std::vector<HighScoreEntry> rows;
  std::ifstream file(highScoreFileName);
  if (!file.is_open()) {
    std::cout << "[HighScore] No existing high score file found" << std::endl;
    return rows;
  }

  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string initials, scoreText, levelText, virusesText, date;
    if (!std::getline(fields, initials, '|') || !std::getline(fields, scoreText, '|') ||
        !std::getline(fields, levelText, '|') || !std::getline(fields, virusesText, '|') ||
        !std::getline(fields, date, '|')) {
      continue;  // too few fields, or nothing after the fourth "|"
    }
    // A table copied from a Windows machine keeps its CR; it is not part of the date, wherever
    // the date ends: a date that kept one would be saved with it and read back without.
    while (!date.empty() && date.back() == '\r') date.pop_back();
    if (date.empty()) continue;  // a row is saved with its date last, so it needs one

    HighScoreEntry row;
    row.initials = initials;
    row.date = date;
    if (ParseScoreNumber(scoreText, row.score) != NumberField::Ok ||
        ParseScoreNumber(levelText, row.level) != NumberField::Ok ||
        ParseScoreNumber(virusesText, row.virusesCleared) != NumberField::Ok) {
      std::cout << "[HighScore] Skipping corrupted entry" << std::endl;
      continue;
    }
    rows.push_back(std::move(row));
  }
  file.close();

  SortTable(rows);
  std::cout << "[HighScore] Loaded " << rows.size() << " high scores" << std::endl;
  return rows;
}

bool QualifiesForHighScore(int32_t score) {
  const std::vector<HighScoreEntry> rows = LoadHighScores();
  if (rows.size() < kMaxRowsWritten) return true;
  return score > rows.back().score;
}

bool SaveHighScores(const std::vector<HighScoreEntry>& rows) {
  const std::string temporaryName = highScoreFileName + ".tmp";
  const size_t count = std::min(rows.size(), kMaxRowsWritten);

  std::ofstream file(temporaryName, std::ios::out | std::ios::trunc);
  if (!file.is_open()) {
    std::cout << "[HighScore] ERROR: Could not open file for writing!" << std::endl;
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const HighScoreEntry& row = rows[i];
    file << row.initials << '|' << row.score << '|' << row.level << '|' << row.virusesCleared
         << '|' << row.date << '\n';
  }
  file.flush();
  const bool written = static_cast<bool>(file);
  file.close();
  if (!written || file.fail() || std::rename(temporaryName.c_str(), highScoreFileName.c_str()) != 0) {
    std::remove(temporaryName.c_str());
    std::cout << "[HighScore] ERROR: Could not open file for writing!" << std::endl;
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
