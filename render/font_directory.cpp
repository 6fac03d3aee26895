#include "render/font_directory.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t kDirectoryHeaderBytes = 12;
constexpr std::uint64_t kTableRecordBytes = 16;

std::uint32_t ReadBigEndian(const unsigned char* at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | at[i];
    return value;
}

bool HasTag(const unsigned char* at, const char* tag) { return std::memcmp(at, tag, 4) == 0; }

bool IsFontVersion(const unsigned char* at) {
    static const unsigned char kTrueType[4] = {0, 1, 0, 0};
    static const unsigned char kTrueTypeOne[4] = {'1', 0, 0, 0};
    return std::memcmp(at, kTrueType, 4) == 0 || std::memcmp(at, kTrueTypeOne, 4) == 0 || HasTag(at, "true") ||
           HasTag(at, "typ1") || HasTag(at, "OTTO");
}

struct Table {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool present = false;
};

class FontDirectory {
public:
    FontDirectory(const unsigned char* bytes, std::size_t size, std::uint64_t start)
        : bytes_(bytes), size_(size), start_(start) {}

    // The header and every table record lie in the file, and every table too.
    bool IsInsideFile() const {
        if (start_ + kDirectoryHeaderBytes > size_ || !IsFontVersion(bytes_ + start_)) return false;
        const std::uint64_t count = ReadBigEndian(bytes_ + start_ + 4, 2);
        if (start_ + kDirectoryHeaderBytes + count * kTableRecordBytes > size_) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char* record = Record(i);
            const std::uint64_t offset = ReadBigEndian(record + 8, 4);
            const std::uint64_t length = ReadBigEndian(record + 12, 4);
            if (offset + length > size_) return false;
        }
        return true;
    }

    // The first table of that tag, as the reader finds it.
    Table Find(const char* tag) const {
        const std::uint64_t count = ReadBigEndian(bytes_ + start_ + 4, 2);
        for (std::uint64_t i = 0; i < count; ++i) {
            const unsigned char* record = Record(i);
            if (HasTag(record, tag)) return {ReadBigEndian(record + 8, 4), ReadBigEndian(record + 12, 4), true};
        }
        return {};
    }

    const unsigned char* At(std::uint64_t offset) const { return bytes_ + offset; }

private:
    const unsigned char* Record(std::uint64_t i) const {
        return bytes_ + start_ + kDirectoryHeaderBytes + i * kTableRecordBytes;
    }

    const unsigned char* bytes_;
    std::uint64_t size_;
    std::uint64_t start_;
};

// An encoding record the reader maps characters with: Unicode, or Windows' Unicode BMP or
// full repertoire.
bool IsUnicodeEncoding(std::uint32_t platform, std::uint32_t encoding) {
    return platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
}

// The tables the reader needs, each holding the fields read from it while the font is opened:
// head up to the index format at 50, hhea up to the metric count at 34, maxp's glyph count,
// and cmap's encoding records, each pointing into cmap, one of them a Unicode one (without
// one the reader refuses the font, which the library treats as a programming error).
// Outlines must be TrueType (glyf and loca): the reader walks CFF outlines as if the file
// were 512 MiB long.
bool TablesHoldTheirFields(const FontDirectory& font) {
    const Table cmap = font.Find("cmap");
    const Table head = font.Find("head");
    const Table hhea = font.Find("hhea");
    const Table hmtx = font.Find("hmtx");
    const Table loca = font.Find("loca");
    const Table glyf = font.Find("glyf");
    if (!cmap.present || !head.present || !hhea.present || !hmtx.present || !loca.present || !glyf.present) {
        return false;
    }
    if (head.length < 54 || hhea.length < 36) return false;
    const Table maxp = font.Find("maxp");
    if (maxp.present && maxp.length < 6) return false;

    if (cmap.length < 4) return false;
    const std::uint64_t encodings = ReadBigEndian(font.At(cmap.offset + 2), 2);
    if (4 + encodings * 8 > cmap.length) return false;
    bool unicode = false;
    for (std::uint64_t i = 0; i < encodings; ++i) {
        const unsigned char* record = font.At(cmap.offset + 4 + i * 8);
        const std::uint64_t subtable = ReadBigEndian(record + 4, 4);
        if (subtable + 4 > cmap.length) return false;
        unicode = unicode || IsUnicodeEncoding(ReadBigEndian(record, 2), ReadBigEndian(record + 2, 2));
    }
    return unicode;
}

}  // namespace

bool IsUsableFontFile(const unsigned char* bytes, std::size_t size) {
    // The library takes the font's size as an int.
    if (bytes == nullptr || size < 4 || size > static_cast<std::size_t>(INT_MAX)) return false;
    std::uint64_t start = 0;
    if (HasTag(bytes, "ttcf")) {
        // A collection: the library opens its first font, whose tables count from the file's start.
        if (size < 16) return false;
        const std::uint32_t version = ReadBigEndian(bytes + 4, 4);
        const std::uint32_t fonts = ReadBigEndian(bytes + 8, 4);
        if ((version != 0x00010000 && version != 0x00020000) || fonts < 1 || fonts > INT_MAX) return false;
        start = ReadBigEndian(bytes + 12, 4);
    }
    const FontDirectory font(bytes, size, start);
    return font.IsInsideFile() && TablesHoldTheirFields(font);
}
