#include "mci/wave_format.h"

#include <cstdint>
#include <cstring>

namespace mci {
namespace {

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kALaw = 6;
constexpr std::uint16_t kMuLaw = 7;
constexpr std::uint16_t kExtensible = 0xFFFE;

constexpr std::uint64_t kFormatFieldsBytes = 16;
// cbSize, valid bits, channel mask and the sub-format GUID, whose first two bytes name the
// encoding.
constexpr std::uint64_t kExtensibleFieldsBytes = 40;
constexpr std::uint64_t kSubFormatAt = 24;

constexpr std::uint16_t kMostChannels = 8;
constexpr std::uint32_t kHighestRate = 384000;

std::uint16_t Read16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t Read32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

bool HasSampleSize(std::uint16_t encoding, std::uint16_t bits) {
    switch (encoding) {
        case kPcm: return bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case kFloat: return bits == 32 || bits == 64;
        case kALaw:
        case kMuLaw: return bits == 8;
        default: return bits >= 1 && bits <= 64;
    }
}

bool IsPlayableFormat(const unsigned char* chunk, std::uint64_t length) {
    if (length < kFormatFieldsBytes) return false;
    std::uint16_t encoding = Read16(chunk);
    const std::uint16_t channels = Read16(chunk + 2);
    const std::uint32_t rate = Read32(chunk + 4);
    const std::uint16_t bits = Read16(chunk + 14);
    if (encoding == kExtensible) {
        if (length < kExtensibleFieldsBytes) return false;
        encoding = Read16(chunk + kSubFormatAt);
        // The extensible form only wraps one of the plain encodings; it never names itself.
        if (encoding == kExtensible) return false;
    }
    return channels >= 1 && channels <= kMostChannels && rate >= 1 && rate <= kHighestRate &&
           HasSampleSize(encoding, bits);
}

void Append(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void Append32(std::vector<unsigned char>& out, std::uint64_t value) {
    for (int byte = 0; byte < 4; ++byte) out.push_back(static_cast<unsigned char>(value >> (8 * byte)));
}

// A chunk as RIFF writes it: tag, length, body and a pad byte after an odd body.
void AppendChunk(std::vector<unsigned char>& out, const char* tag, const unsigned char* body, std::uint64_t length) {
    Append(out, tag);
    Append32(out, length);
    out.insert(out.end(), body, body + length);
    if (length % 2 != 0) out.push_back(0);
}

}  // namespace

std::optional<std::vector<unsigned char>> PlayableWave(const unsigned char* bytes, std::size_t size) {
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return std::nullopt;
    }
    const unsigned char* format = nullptr;
    std::uint64_t formatLength = 0;
    const unsigned char* data = nullptr;
    std::uint64_t dataLength = 0;

    // Offsets in 64 bits: a chunk length near 4 GiB must not wrap around.
    std::uint64_t at = 12;
    while ((format == nullptr || data == nullptr) && at + 8 <= size) {
        const unsigned char* header = bytes + at;
        const std::uint64_t length = Read32(header + 4);
        const std::uint64_t body = at + 8;
        const std::uint64_t present = size - body;
        if (std::memcmp(header, "fmt ", 4) == 0 && format == nullptr) {
            if (length > present || !IsPlayableFormat(bytes + body, length)) return std::nullopt;
            format = bytes + body;
            formatLength = length;
        } else if (std::memcmp(header, "data", 4) == 0 && data == nullptr) {
            // A file cut short still plays the samples it holds.
            data = bytes + body;
            dataLength = length < present ? length : present;
        } else if (length > present) {
            return std::nullopt;
        }
        at = body + length + length % 2;
    }
    if (format == nullptr || data == nullptr) return std::nullopt;
    // The reduced file must still fit RIFF's 32-bit length.
    if (formatLength + dataLength > 0xFFFFFFFFull - 32) return std::nullopt;

    std::vector<unsigned char> wave;
    wave.reserve(static_cast<std::size_t>(12 + 8 + formatLength + 1 + 8 + dataLength + 1));
    Append(wave, "RIFF");
    Append32(wave, 0);  // the RIFF length, filled in below
    Append(wave, "WAVE");
    AppendChunk(wave, "fmt ", format, formatLength);
    AppendChunk(wave, "data", data, dataLength);
    const std::uint64_t riffLength = wave.size() - 8;
    for (int byte = 0; byte < 4; ++byte) wave[4 + byte] = static_cast<unsigned char>(riffLength >> (8 * byte));
    return wave;
}

}  // namespace mci
