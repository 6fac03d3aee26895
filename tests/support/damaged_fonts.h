#pragma once
// Damaged copies of a real TrueType font, changed in the tables a font reader trusts. Each
// returns the copy and how many places it changed (0 when the font has nothing to damage).
#include <cstddef>
#include <cstdint>
#include <string>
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

// Where the table of that tag starts in a single font (not a collection); 0 when it has none.
inline std::size_t FontTableOffset(const FontBytes& font, const std::string& tag) {
    const std::size_t count = ReadFontField(font, 4, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::string(font.begin() + record, font.begin() + record + 4) == tag)
            return ReadFontField(font, record + 8, 4);
    }
    return 0;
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

// head.indexToLocFormat says the glyph locations are 16-bit when they are 32-bit: every glyph
// offset is read from the wrong place.
inline DamagedFont WithShortGlyphLocations(FontBytes font) {
    DamagedFont damaged;
    const std::size_t head = FontTableOffset(font, "head");
    if (head != 0 && ReadFontField(font, head + 50, 2) == 1) {
        WriteFontField(font, head + 50, 0, 2);
        damaged.changes = 1;
    }
    damaged.bytes = std::move(font);
    return damaged;
}

}  // namespace testsupport
