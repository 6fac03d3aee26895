// The high-score file: any content of "highscores.dat" loads (corrupt lines are skipped),
// and the table saved and loaded again gives the same rows. The table lives only in its file
// in the working folder, so the target works in a folder of its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "scores/high_scores.h"

namespace {

std::filesystem::path workFolder;

void RemoveWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(workFolder, ignored);
}

bool SameRows(const std::vector<HighScoreEntry>& a, const std::vector<HighScoreEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].initials != b[i].initials || a[i].score != b[i].score || a[i].level != b[i].level ||
            a[i].virusesCleared != b[i].virusesCleared || a[i].date != b[i].date) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The working folder changes, so corpus and artifact paths must be absolute (scripts/fuzz
// and the CTest tests pass them so). Memory-backed where the machine has such a folder: a
// save replaces the file by renaming, which a disk file system flushes every time.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vexbane-fuzz-scores-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    workFolder = pattern;
    std::filesystem::current_path(workFolder);
    std::atexit(RemoveWorkFolder);
    // Every load and save writes a console line; a run does millions of them.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(highScoreFileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<HighScoreEntry> rows = LoadHighScores();
    if (rows.size() > 10) rows.resize(10);  // a save keeps the ten best
    FUZZ_CHECK(SaveHighScores(rows));
    FUZZ_CHECK(SameRows(LoadHighScores(), rows));
    return 0;
}
