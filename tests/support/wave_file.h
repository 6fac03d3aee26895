#pragma once
// Writes small wave files for the audio tests.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace testsupport {

// A 16-bit mono 44.1 kHz sine tone; parent folders are created.
inline void WriteToneWave(const std::filesystem::path& path, double seconds,
                          double frequency = 440.0) {
  constexpr int kRate = 44100;
  const auto frames = static_cast<std::uint32_t>(seconds * kRate);
  std::vector<char> bytes;
  auto put = [&bytes](std::uint32_t value, int size) {
    for (int byte = 0; byte < size; ++byte) bytes.push_back(static_cast<char>(value >> (8 * byte)));
  };
  auto tag = [&bytes](const char* text) { bytes.insert(bytes.end(), text, text + 4); };
  tag("RIFF"), put(36 + frames * 2, 4), tag("WAVE");
  tag("fmt "), put(16, 4), put(1, 2), put(1, 2), put(kRate, 4), put(kRate * 2, 4), put(2, 2), put(16, 2);
  tag("data"), put(frames * 2, 4);
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const double value = 0.3 * std::sin(2.0 * 3.14159265358979 * frequency * frame / kRate);
    put(static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)), 2);
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
