// The wave files the build synthesises into the game folder: present, 16-bit PCM the game's
// media-control layer opens, of a sensible length, audible, and each different.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "mci/media_control.h"
#include "mci/wide_text.h"

namespace {

namespace fs = std::filesystem;

// Builds the value from its last byte down, shifting what came before up by eight each time. For
// example, the bytes 0x44 then 0xAC read as 0xAC44, which is 44100. A read past the end throws
// std::out_of_range through bytes.at.
std::uint32_t ReadLittleEndian(const std::vector<char>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int byte = size - 1; byte >= 0; --byte) {
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + byte));
    }
    return value;
}

TEST(SoundFilesTest, EveryGameSoundIsAPlayableDistinctWave) {
    struct Expected {
        const char* path;  // under the game folder's "Audio Files"
        double shortest;
        double longest;  // seconds
    };
    // Music loops of a few seconds (the game restarts a track whenever it ends); short effects.
    const Expected sounds[] = {
        {"Music/MENU.wav", 2.0, 12.0},   {"Music/PULSE.wav", 2.0, 12.0},  {"Music/DRIFT.wav", 2.0, 12.0},
        {"SFX/SELECT.wav", 0.02, 1.0},   {"SFX/GAMEOVER.wav", 0.3, 3.0},  {"SFX/MENU_HOVER.wav", 0.02, 0.5},
        {"SFX/WIN_LEVEL.wav", 0.3, 3.0}, {"SFX/EXPLOSION.wav", 0.2, 2.0},
    };
    // Holds the whole bytes of every file checked so far, so a failed insert means two sounds are
    // byte-for-byte equal.
    std::set<std::vector<char>> contents;
    for (const Expected& sound : sounds) {
        SCOPED_TRACE(sound.path);
        const fs::path path = fs::path(VEXBANE_GAME_DIR) / "Audio Files" / sound.path;
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        // Every field below is read at a fixed offset, as if the fmt chunk sits right after
        // "WAVEfmt " and the data chunk's length at 40. 44 bytes covers those headers.
        ASSERT_GE(bytes.size(), 44u);
        ASSERT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        ASSERT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(ReadLittleEndian(bytes, 20, 2), 1u);  // PCM
        EXPECT_EQ(ReadLittleEndian(bytes, 34, 2), 16u);  // bits per sample
        const std::uint32_t channels = ReadLittleEndian(bytes, 22, 2);
        const std::uint32_t rate = ReadLittleEndian(bytes, 24, 4);
        const std::uint32_t dataBytes = ReadLittleEndian(bytes, 40, 4);
        // The file must be exactly the headers plus the data chunk, with nothing before or after
        // it.
        ASSERT_EQ(bytes.size(), 44u + dataBytes);
        // Each sample takes 2 bytes per channel. For example, 176400 data bytes, mono, at 44100
        // give 2.0 seconds.
        const double seconds = static_cast<double>(dataBytes) / (2.0 * channels * rate);
        EXPECT_GE(seconds, sound.shortest);
        EXPECT_LE(seconds, sound.longest);

        // Takes the peak over every 16-bit sample of all channels. The int cast before abs lets
        // -32768 count as 32768. The bar 32767 / 4 is 8191 in integer division.
        int loudest = 0;
        // Stops before a lone trailing byte, which could not make a whole sample.
        for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
            const auto sample = static_cast<std::int16_t>(ReadLittleEndian(bytes, at, 2));
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(loudest, 32767 / 4) << "too quiet to hear";
        EXPECT_TRUE(contents.insert(bytes).second) << "same bytes as another sound";

        // The media-control layer must accept the file as waveaudio, and a zero return means it
        // did. The alias is closed each time so the next sound can open under the same name.
        const std::wstring open =
            L"open \"" + *mci::Utf8ToWide(path.string()) + L"\" type waveaudio alias SoundFileCheck";
        EXPECT_EQ(mciSendStringW(open.c_str(), nullptr, 0, nullptr), 0u);
        mciSendStringW(L"close SoundFileCheck", nullptr, 0, nullptr);
    }
}

}  // namespace
