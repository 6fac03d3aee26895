#pragma once
// Damaged copies of a real TrueType font, changed in the tables a font reader trusts. Each
// returns the copy and how many places it changed (0 when the font has nothing to damage).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using FontBytes = std::vector<unsigned char>;

inline std::uint32_t ReadFontField(const FontBytes& font, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | font.at(at + i);
    return value;
}

inline void WriteFontField(FontBytes& font, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) font.at(at + i) = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
}

// Where the table directory's record (tag, checksum, offset, length) of the table of that tag
// starts in a single font (not a collection); 0 when it has none.
inline std::size_t FontTableRecord(const FontBytes& font, const std::string& tag) {
    const std::size_t count = ReadFontField(font, 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::string(font.begin() + record, font.begin() + record + 4) == tag) return record;
    }
    return 0;
}

// Where the table of that tag starts; 0 when the font has none.
inline std::size_t FontTableOffset(const FontBytes& font, const std::string& tag) {
    const std::size_t record = FontTableRecord(font, tag);
    return record != 0 ? ReadFontField(font, record + 8, 4) : 0;
}

struct DamagedFont {
    FontBytes bytes;
    int changes = 0;
};

// Every format-12 character map (32-bit character groups) claims 0x0FFFFFFF groups, far more
// than the file holds.
inline DamagedFont WithOverlongCharacterGroups(FontBytes font) {
    DamagedFont damaged;
    const std::size_t cmap = FontTableOffset(font, "cmap");
    if (cmap != 0) {
        const std::size_t encodings = ReadFontField(font, cmap + 2, 2);
        for (std::size_t i = 0; i < encodings; ++i) {
            const std::size_t subtable = cmap + ReadFontField(font, cmap + 4 + 8 * i + 4, 4);
            if (ReadFontField(font, subtable, 2) != 12) continue;
            WriteFontField(font, subtable + 12, 0x0FFFFFFF, 4);  // numGroups
            ++damaged.changes;
        }
    }
    damaged.bytes = std::move(font);
    return damaged;
}

// The font with the field at `at` set to `value`; unchanged, with no change counted, when
// `at` is 0 (the font has nothing there to damage).
inline DamagedFont WithField(FontBytes font, std::size_t at, std::uint32_t value, int bytes) {
    DamagedFont damaged;
    if (at != 0) {
        WriteFontField(font, at, value, bytes);
        damaged.changes = 1;
    }
    damaged.bytes = std::move(font);
    return damaged;
}

// head.indexToLocFormat says the glyph locations are 16-bit when they are 32-bit: every glyph
// offset is read from the wrong place.
inline DamagedFont WithShortGlyphLocations(FontBytes font) {
    const std::size_t head = FontTableOffset(font, "head");
    const bool longLocations = head != 0 && ReadFontField(font, head + 50, 2) == 1;
    return WithField(std::move(font), longLocations ? head + 50 : 0, 0, 2);
}

// The table directory places the glyph outlines (glyf) past the end of the file. The reader
// sets the table aside, and every glyph loads with its advance but without an outline: no ink.
inline DamagedFont WithGlyphOutlinesPastTheEnd(FontBytes font) {
    const std::size_t record = FontTableRecord(font, "glyf");
    const auto pastTheEnd = static_cast<std::uint32_t>(font.size() + 16);
    return WithField(std::move(font), record != 0 ? record + 8 : 0, pastTheEnd, 4);
}

// hhea.numberOfHMetrics is 0: the font holds no horizontal advance for any glyph, so every
// letter of a line is drawn where the first one is.
inline DamagedFont WithoutHorizontalAdvances(FontBytes font) {
    const std::size_t hhea = FontTableOffset(font, "hhea");
    const bool hasAdvances = hhea != 0 && ReadFontField(font, hhea + 34, 2) != 0;
    return WithField(std::move(font), hasAdvances ? hhea + 34 : 0, 0, 2);
}

}  // namespace testsupport
