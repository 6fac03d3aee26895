// The check every wave file passes before the mixer sees it: formats that cannot be played
// and files whose chunks do not add up are no audio; a playable file is handed on as its
// format and data chunks alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mci/wave_format.h"
#include "support/wave_file.h"

namespace {

using testsupport::WaveBytes;
using testsupport::WaveFields;

std::optional<std::vector<unsigned char>> Check(const std::vector<char>& bytes) {
    return mci::PlayableWave(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::vector<char> Chunk(const char* tag, std::uint32_t length, const std::string& body) {
    std::vector<char> chunk(tag, tag + 4);
    for (int byte = 0; byte < 4; ++byte) chunk.push_back(static_cast<char>(length >> (8 * byte)));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

// The chunks after the RIFF header, for files built chunk by chunk.
std::vector<char> Riff(const std::vector<std::vector<char>>& chunks) {
    std::vector<char> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& chunk : chunks) bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

const std::vector<char> kSamples(64, 0x10);

// The format chunk of a file with these fields (a playable 16-bit mono one by default).
std::vector<char> FormatChunk(const WaveFields& fields = WaveFields{}) {
    const std::vector<char> wave = WaveBytes(fields, {});
    return std::vector<char>(wave.begin() + 12, wave.begin() + 36);
}

TEST(WaveFormat, FormatsThatCannotBePlayedAreNoAudio) {
    struct Case {
        const char* name;
        WaveFields fields;
        bool playable;
    };
    const Case cases[] = {
        {"16-bit mono PCM", {1, 1, 44100, 16}, true},
        {"8-bit stereo PCM", {1, 2, 22050, 8}, true},
        {"64-bit float, 8 channels", {3, 8, 48000, 64}, true},
        {"4-bit ADPCM (its decoder checks the rest)", {2, 1, 44100, 4}, true},
        {"no channels", {1, 0, 44100, 16}, false},
        {"9 channels", {1, 9, 44100, 16}, false},
        {"a rate of 0", {1, 1, 0, 16}, false},
        {"a rate above 384 kHz", {1, 1, 384001, 16}, false},
        {"0 bits", {1, 1, 44100, 0}, false},
        {"12-bit PCM", {1, 1, 44100, 12}, false},
        {"16-bit float", {3, 1, 44100, 16}, false},
        {"16-bit A-law", {6, 1, 44100, 16}, false},
        {"ADPCM with 0 bits", {2, 1, 44100, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<char> wave = WaveBytes(c.fields, kSamples);
        const auto checked = Check(wave);
        EXPECT_EQ(checked.has_value(), c.playable);
        if (checked) { EXPECT_EQ(std::vector<char>(checked->begin(), checked->end()), wave); }
    }
}

TEST(WaveFormat, FilesWhoseChunksDoNotAddUpAreNoAudio) {
    const std::string samples(kSamples.begin(), kSamples.end());
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not RIFF", std::vector<char>(44, 'x')},
        {"no format chunk", Riff({Chunk("data", 64, samples)})},
        {"no data chunk", Riff({FormatChunk()})},
        {"a format chunk shorter than its fields",
         Riff({Chunk("fmt ", 14, std::string(14, '\1')), Chunk("data", 64, samples)})},
        {"a format chunk running past the end", Riff({Chunk("data", 64, samples), Chunk("fmt ", 16, "\1\1\1")})},
        {"a chunk before the format claiming 4 GiB",
         Riff({Chunk("LIST", 0xFFFFFF00u, "INFO"), FormatChunk(), Chunk("data", 64, samples)})},
        {"a data chunk running to the end before the format", Riff({Chunk("data", 1000, samples), FormatChunk()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Check(c.bytes).has_value());
    }
}

TEST(WaveFormat, APlayableFileIsHandedOnAsItsFirstFormatAndDataChunksAlone) {
    const std::string samples(kSamples.begin(), kSamples.end());
    // An odd-sized chunk with its pad byte; a second format chunk, one without channels, which
    // a decoder that takes the last format chunk would use; a data chunk that claims more than
    // the file holds.
    const std::vector<char> silentFormat = FormatChunk(WaveFields{1, 0, 44100, 16});
    const auto checked = Check(Riff(
        {Chunk("LIST", 5, std::string("INFO!") + '\0'), FormatChunk(), silentFormat, Chunk("data", 100, samples)}));
    ASSERT_TRUE(checked.has_value());
    const std::vector<char> expected = WaveBytes(WaveFields{}, kSamples);
    EXPECT_EQ(std::vector<char>(checked->begin(), checked->end()), expected);
    // What comes out passes the check again unchanged.
    EXPECT_EQ(Check(expected), checked);
}

}  // namespace
