// The check a font file passes before the UI library's font reader sees it: the game's own
// font passes; one whose table directory points outside the file, or that was cut short, or
// that lacks what the reader needs, does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/font_directory.h"
#include "support/temp_folder.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes GameFont() {
    const std::string text = testsupport::ReadFile(std::filesystem::path(VEXBANE_GAME_DIR) / "Fonts/DejaVuSans.ttf");
    return Bytes(text.begin(), text.end());
}

bool Usable(const Bytes& font) { return IsUsableFontFile(font.data(), font.size()); }

std::uint32_t Read32(const Bytes& font, std::size_t at) {
    return (std::uint32_t{font[at]} << 24) | (std::uint32_t{font[at + 1]} << 16) | (std::uint32_t{font[at + 2]} << 8) |
           font[at + 3];
}

void Write32(Bytes& font, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) font[at + i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// Where the table record of that tag starts in a single font's directory.
std::size_t RecordOf(const Bytes& font, const std::string& tag) {
    const std::size_t count = (font[4] << 8) | font[5];
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::string(font.begin() + record, font.begin() + record + 4) == tag) return record;
    }
    ADD_FAILURE() << "no table " << tag;
    return 12;
}

// The font wrapped as the only font of a collection, whose table offsets count from the
// start of the collection.
Bytes AsCollection(const Bytes& font, std::uint32_t fontOffset = 16) {
    Bytes collection = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    Write32(collection, 12, fontOffset);
    Bytes shifted = font;
    const std::size_t count = (font[4] << 8) | font[5];
    for (std::size_t i = 0; i < count; ++i) Write32(shifted, 12 + 16 * i + 8, Read32(font, 12 + 16 * i + 8) + 16);
    collection.insert(collection.end(), shifted.begin(), shifted.end());
    return collection;
}

TEST(FontDirectory, TheGameFontPassesAndDamagedCopiesDoNot) {
    const Bytes font = GameFont();
    ASSERT_GT(font.size(), 1000u);
    EXPECT_TRUE(Usable(font));
    EXPECT_TRUE(Usable(AsCollection(font)));

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"cut in half", Bytes(font.begin(), font.begin() + font.size() / 2)});
    cases.push_back({"cut inside the directory", Bytes(font.begin(), font.begin() + 40)});
    Bytes far = font;
    Write32(far, RecordOf(font, "cmap") + 8, 0x7FFFFF00);
    cases.push_back({"a table at 0x7FFFFF00", far});
    Bytes tooLong = font;
    Write32(tooLong, RecordOf(font, "glyf") + 12, 0xFFFFFF00);
    cases.push_back({"a table longer than the file", tooLong});
    Bytes manyTables = font;
    manyTables[4] = 0xFF, manyTables[5] = 0xFF;
    cases.push_back({"more table records than the file holds", manyTables});
    Bytes noCmap = font;
    noCmap[RecordOf(font, "cmap")] = 'X';
    cases.push_back({"no cmap table", noCmap});
    Bytes shortHead = font;
    Write32(shortHead, RecordOf(font, "head") + 12, 20);
    cases.push_back({"a head table too short for its fields", shortHead});
    Bytes notAFont = font;
    notAFont[0] = 'W', notAFont[1] = 'O', notAFont[2] = 'F', notAFont[3] = 'F';
    cases.push_back({"another format", notAFont});
    cases.push_back({"a collection whose font lies past the end", AsCollection(font, 0x7FFFFF00)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Usable(c.bytes));
    }
}

}  // namespace
