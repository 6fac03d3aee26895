#pragma once
// Writes small wave files for the audio tests.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {

// The fields of a wave file's format chunk.
struct WaveFields {
    std::uint16_t encoding = 1;  // PCM
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
};

// A RIFF wave of one 16-byte format chunk and `samples` as its data chunk.
inline std::vector<char> WaveBytes(const WaveFields& fields, const std::vector<char>& samples) {
    std::vector<char> bytes;
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int byte = 0; byte < size; ++byte) bytes.push_back(static_cast<char>(value >> (8 * byte)));
    };
    auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
    const std::uint32_t blockAlign = fields.channels * fields.bits / 8;
    tag("RIFF"), put(36 + static_cast<std::uint32_t>(samples.size()), 4), tag("WAVE");
    tag("fmt "), put(16, 4), put(fields.encoding, 2), put(fields.channels, 2), put(fields.rate, 4);
    put(fields.rate * blockAlign, 4), put(blockAlign, 2), put(fields.bits, 2);
    tag("data"), put(static_cast<std::uint32_t>(samples.size()), 4);
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

// Writes the bytes as the file at path; parent folders are created.
inline void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit mono 44.1 kHz sine tone; parent folders are created.
inline void WriteToneWave(const std::filesystem::path& path, double seconds, double frequency = 440.0) {
    const WaveFields fields;
    const auto frames = static_cast<std::uint32_t>(seconds * fields.rate);
    std::vector<char> samples;
    samples.reserve(frames * 2);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double value = 0.3 * std::sin(2.0 * 3.14159265358979 * frequency * frame / fields.rate);
        const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767));
        samples.push_back(static_cast<char>(sample & 0xFF));
        samples.push_back(static_cast<char>(sample >> 8));
    }
    WriteBytes(path, WaveBytes(fields, samples));
}

}  // namespace testsupport
