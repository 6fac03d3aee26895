// Writes the starting corpus of every fuzz target: a few small valid inputs of each reader
// and a few near misses, generated here so no binary file is kept in the repository. The font
// seeds start from two fonts of Debian's packages: the game's menu font (TrueType outlines)
// and one with CFF outlines; the shader seeds from the game's own shaders in assets/.
//     vexbane_fuzz_seeds <corpus folder> <menu font> <CFF font>   (one folder per target inside it)
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "level_test_support.h"
#include "support/damaged_fonts.h"
#include "support/wave_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// Copies the text's characters as bytes, with no terminating zero; a std::string built with an
// explicit length keeps embedded zero bytes, which WaveWithListChunk relies on.
Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Appends the low size bytes of value, most significant first, the byte order font tables use:
// PutBigEndian(out, 0x0102, 2) appends 0x01 then 0x02, and bits above size bytes are dropped.
void PutBigEndian(Bytes& out, std::uint32_t value, int size) {
    for (int byte = size - 1; byte >= 0; --byte) out.push_back(static_cast<char>(value >> (8 * byte)));
}

// A TrueType font of one empty glyph, with just the tables a font needs.
Bytes SmallFont() {
    struct Table {
        const char* tag;
        Bytes body;
    };
    // A 4-byte header and one 8-byte encoding record, so the subtable the record points to starts
    // at offset 12.
    Bytes cmap;
    PutBigEndian(cmap, 0, 2), PutBigEndian(cmap, 1, 2);  // version, records
    PutBigEndian(cmap, 3, 2), PutBigEndian(cmap, 1, 2), PutBigEndian(cmap, 12, 4);  // Windows Unicode BMP
    // The subtable's 12 two-byte fields make up the 24 bytes that its own second field declares.
    for (std::uint32_t field : {4u, 24u, 0u, 2u, 2u, 0u, 0u, 0xFFFFu, 0u, 0xFFFFu, 1u, 0u})
        PutBigEndian(cmap, field, 2);
    // Bytes not set stay zero, and a zero location-format field in head selects 2-byte loca
    // offsets.
    Bytes head(54, 0);
    head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = static_cast<char>(0xF5);  // magic
    head[18] = 0x03, head[19] = static_cast<char>(0xE8);  // 1000 units per em
    Bytes hhea(36, 0);
    hhea[0] = 0, hhea[1] = 1, hhea[35] = 1;  // version 1, one long metric
    Bytes maxp;
    // Glyph count 1, matching the single metric in hmtx and the two loca entries.
    PutBigEndian(maxp, 0x00005000, 4), PutBigEndian(maxp, 1, 2);
    Bytes hmtx;
    // One long metric, advance 500 and side bearing 0, the count that hhea's last two bytes give.
    PutBigEndian(hmtx, 500, 2), PutBigEndian(hmtx, 0, 2);
    // Two zero offsets, one more than the glyph count: glyph 0 starts and ends at 0 in the empty
    // glyf, so it has no outline.
    Bytes loca(4, 0);
    // Listed in ascending tag order, the order the table directory is kept in.
    const std::vector<Table> tables = {{"cmap", cmap}, {"glyf", {}},   {"head", head}, {"hhea", hhea},
                                       {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    Bytes font;
    PutBigEndian(font, 0x00010000, 4), PutBigEndian(font, static_cast<std::uint32_t>(tables.size()), 2);
    // Search fields for 7 tables: the largest power of two not above 7 is 4, so 4 × 16 = 64, log2
    // 4 = 2 and 7 × 16 − 64 = 48; they hold only for this table count.
    PutBigEndian(font, 64, 2), PutBigEndian(font, 2, 2), PutBigEndian(font, 48, 2);
    // Bodies start after the 12-byte header and one 16-byte record per table: 124 here.
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
    for (const Table& table : tables) {
        font.insert(font.end(), table.tag, table.tag + 4);
        PutBigEndian(font, 0, 4);  // checksum, never read
        PutBigEndian(font, offset, 4);
        PutBigEndian(font, static_cast<std::uint32_t>(table.body.size()), 4);
        // Offsets round up to 4 bytes as the second loop pads: cmap (36 bytes) at 124, the empty
        // glyf and head both at 160, hhea at 216 once head's 54 bytes round to 56, then hmtx at
        // 252, loca at 256 and maxp at 260.
        offset += static_cast<std::uint32_t>((table.body.size() + 3) / 4 * 4);
    }
    for (const Table& table : tables) {
        font.insert(font.end(), table.body.begin(), table.body.end());
        // Padding after every body keeps the written positions equal to the offsets computed
        // above; both loops must round the same way.
        font.resize((font.size() + 3) / 4 * 4, 0);
    }
    return font;
}

// The same font as the only font of a collection (its table offsets count from the start).
Bytes SmallCollection() {
    Bytes font = SmallFont();
    // The table count, read big-endian from bytes 4 and 5 of the directory header.
    const std::size_t tables = (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
    for (std::size_t i = 0; i < tables; ++i) {
        // Each 16-byte record holds tag, checksum, offset and length, so its offset field sits 8
        // bytes in.
        const std::size_t at = 12 + 16 * i + 8;
        std::uint32_t offset = 0;
        for (int byte = 0; byte < 4; ++byte) offset = (offset << 8) | static_cast<unsigned char>(font[at + byte]);
        Bytes shifted;
        // Moves every table on by the 16-byte collection header placed in front: cmap's 124
        // becomes 140.
        PutBigEndian(shifted, offset + 16, 4);
        std::copy(shifted.begin(), shifted.end(), font.begin() + static_cast<std::ptrdiff_t>(at));
    }
    Bytes collection = FromText("ttcf");
    // Version, one font, and that font's directory at offset 16, straight after these 16 header
    // bytes.
    PutBigEndian(collection, 0x00010000, 4), PutBigEndian(collection, 1, 4), PutBigEndian(collection, 16, 4);
    collection.insert(collection.end(), font.begin(), font.end());
    return collection;
}

Bytes WaveWithListChunk() {
    const Bytes plain = testsupport::WaveBytes({}, Bytes(32, 0x20));
    // Keeps plain's first 12 bytes and puts the LIST chunk right after them, ahead of the rest of
    // plain.
    Bytes wave(plain.begin(), plain.begin() + 12);
    // The length argument keeps the size field's zero bytes; the chunk declares 5 bytes of data,
    // and the appended zero pads that odd size to an even one, 14 bytes in all.
    const Bytes list = FromText(std::string("LIST\x05\0\0\0INFOx", 13) + '\0');
    wave.insert(wave.end(), list.begin(), list.end());
    wave.insert(wave.end(), plain.begin() + 12, plain.end());
    return wave;
}

std::vector<Bytes> H2BSeeds() {
    level_test::H2BFixture missingBytes = level_test::TriangleModel(1);
    Bytes cut = missingBytes.Bytes();
    // Drops the model's last 5 bytes; its byte count must exceed 5, as the unsigned size would
    // otherwise wrap.
    cut.resize(cut.size() - 5);
    return {level_test::TriangleModel(1).Bytes(), level_test::TriangleModel(3).Bytes(),
            level_test::H2BFixture{}.Bytes(), cut};
}

std::vector<Bytes> LevelSeeds() {
    // A 16-number matrix and the eight corners of a cube from −1 to 1, shared by every entity
    // below.
    const std::string matrix = "[1,0,0,0,0,1,0,0,0,0,1,0,0,2,0,1]";
    const std::string bounds = "[[-1,-1,-1],[1,-1,-1],[1,1,-1],[-1,1,-1],[-1,-1,1],[1,-1,1],[1,1,1],[-1,1,1]]";
    // A non-mesh entity, two meshes that differ in staticCollidable and gameType, an empty list,
    // an object without entities and a top-level array of mixed values.
    return {
        FromText("{\"entities\":[{\"name\":\"Light\",\"matrix\":" + matrix + ",\"is_mesh\":false}]}"),
        FromText("{\"entities\":[{\"name\":\"Crate.001\",\"matrix\":" + matrix +
                 ",\"is_mesh\":true,\"bounds\":" + bounds +
                 ",\"staticCollidable\":true,\"gameType\":\"none\"},{\"name\":\"Crate.002\",\"matrix\":" + matrix +
                 ",\"is_mesh\":true,\"bounds\":" + bounds + ",\"gameType\":\"pickup\"}]}"),
        FromText("{\"entities\":[]}"),
        FromText("{\"other\":1}"),
        FromText("[true, 1.5e3, null, \"x\"]"),
    };
}

std::vector<Bytes> IniSeeds() {
    // Inline comments, a hex value, escaped ; and #, a spaced section name with text after it, an
    // empty key, a section given twice, a key before any section and an unclosed header.
    return {
        FromText("; settings\n[Grid]\nrows = 16  ; comment\ncols=8\ncellSize=2.0\n\n[Window]\nwidth=0x500\n"),
        FromText("[Text]\nname = x\\;y\nhash = a\\#b # gone\n[ spaced ] trailing\n=empty key\n"),
        FromText("[A]\nk=1\n[B]\nk=2\n[A]\nk=3\n"),
        FromText("key=before any section\n"),
        FromText("[unclosed\n"),
    };
}

std::vector<Bytes> NumberSeeds() {
    std::vector<Bytes> seeds;
    // Decimal, signed, hex, leading-zero, exponent, empty, unit-suffixed, space-led and
    // uppercase-prefix texts; 99999999999 is beyond any 32-bit integer.
    for (const char* text : {"42", "-7", "0x1F", "010", "1e3", "", "12px", "99999999999", " 2.5cm", "-0X80000000"})
        seeds.push_back(FromText(text));
    return seeds;
}

std::vector<Bytes> HighScoreSeeds() {
    // Five |-separated fields per record, then a CRLF ending, a non-numeric score, a short record,
    // an empty first field with a sixth, an oversized score, and signs and a space inside numbers.
    return {
        FromText("AAA|1200|3|14|2024-05-01\nPLR|900|2|8|2024-05-02\n"),
        FromText("BBB|500|1|2|2024-01-01\r\nCCC|x|1|2|2024-01-01\nDDD|1|2\n|7|1|1|2024-02-02|extra\n"),
        FromText("E|99999999999|1|1|d\nF|-5|+3| 4|2023-12-31\n"),
    };
}

std::vector<Bytes> ReplySeeds() {
    // Scores as one comma-separated string, in an array with spaces and a word, as a number,
    // beyond 32-bit range, and text that is not JSON.
    return {
        FromText("{\"scores\":\"1000,900,800,700,600,500,400,300,200,100\"}"),
        FromText("{\"scores\":[\"5, 4,3 points,2\"]}"),
        FromText("{\"scores\":42}"),
        FromText("{\"scores\":\"99999999999,-99999999999\"}"),
        FromText("not json"),
    };
}

// The fuzz target maps each seed's first line into the identifier and takes the rest as the reply;
// an empty first line gives an empty identifier, so the target skips its identifier check.
std::vector<Bytes> PrinterSeeds() {
    // The second seed carries escape sequences, a bell and a two-byte C1 control that IsSafeText
    // rejects; its literal ends before "31m" because a hex escape would otherwise take the digits
    // 3 and 1 into itself.
    const std::string id = "00000000-0000-4000-8000-00000000abcd";
    return {
        FromText(id + "\nSaved for " + id + ".\n"),
        FromText(id + "\n\x1b[2J\x1b]0;title\x07" + id + "\xc2\x9b" + "31m done"),
        FromText(id + "\n" + std::string(250, 'x') + "\xe2\x82\xac"),
        FromText("\nno identifier set"),
    };
}

// The menu font, the CFF font, and damaged copies of the menu font: cut short, and the two
// damages that once crashed the game at start-up.
std::vector<Bytes> FontSeeds(const fs::path& menuFontPath, const fs::path& cffFontPath) {
    // A missing or unreadable file reads as no bytes, which the size check below turns into no
    // seeds.
    const auto read = [](const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return testsupport::FontBytes{std::istreambuf_iterator<char>(file), {}};
    };
    const testsupport::FontBytes menuFont = read(menuFontPath);
    const testsupport::FontBytes cffFont = read(cffFontPath);
    // Under 1000 bytes counts as unread; main then stops before writing any folder.
    if (menuFont.size() < 1000 || cffFont.size() < 1000) return {};
    const auto bytes = [](const testsupport::FontBytes& font) { return Bytes(font.begin(), font.end()); };
    const Bytes small = SmallFont();
    return {bytes(menuFont),
            bytes(cffFont),
            bytes(testsupport::WithOverlongCharacterGroups(menuFont).bytes),
            bytes(testsupport::WithShortGlyphLocations(menuFont).bytes),
            Bytes(menuFont.begin(), menuFont.begin() + static_cast<std::ptrdiff_t>(menuFont.size() / 2)),
            small,
            SmallCollection(),
            Bytes(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(small.size() / 2))};
}

// A stage byte (even: vertex, odd: pixel), then HLSL source: the shipped shaders, one whose
// loops keep their controls through the compiler, and a few that compile but do not fit.
std::vector<Bytes> ShaderSeeds() {
    // A missing asset reads as an empty string, leaving a seed of the stage byte alone.
    auto shipped = [](const char* file) {
        std::ifstream in(fs::path(VEXBANE_ASSETS_DIR) / file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // char + std::string prepends the byte; the literals are wrapped in std::string because a char
    // plus a bare literal would offset the pointer instead.
    const char vertex = 0, pixel = 1;
    return {
        FromText(vertex + shipped("VertexShader.hlsl")),
        FromText(pixel + shipped("PixelShader.hlsl")),
        FromText(pixel + std::string("float4 main(float4 p : SV_POSITION) : SV_TARGET { float x = p.x;\n"
                                     "  [unroll] for (int i = 0; i < 99; ++i) { if (x > 9) break; x += 1; }\n"
                                     "  [loop] for (int j = 0; j < 9; ++j) x = sin(x); return x; }\n")),
        FromText(pixel +
                 std::string("[[vk::binding(0, 3)]] Texture2D t;\n[[vk::binding(1, 3)]] SamplerState s;\n"
                             "float4 main(float4 p : SV_POSITION) : SV_TARGET { return t.Sample(s, p.xy); }\n")),
        FromText(vertex + std::string("float4 main(int3 p : POSITION) : SV_POSITION { return float4(p, 1); }\n")),
        FromText(pixel + std::string("int4 main([[vk::location(6)]] float3 c : COLOR) : SV_TARGET1 { return 1; }\n")),
        FromText(vertex + std::string("  \n\n   \n")),
    };
}

void WriteSeeds(const fs::path& folder, const std::vector<Bytes>& seeds) {
    // Creates the folder and its parents if missing; files are named seed-0, seed-1 and on, in
    // list order.
    fs::create_directories(folder);
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        // trunc overwrites a seed of the same number from an earlier run; files past this run's
        // count stay.
        std::ofstream file(folder / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
        file.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exits 2 on wrong arguments, 1 on unreadable fonts, 0 once every folder is written.
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <corpus folder> <menu font> <CFF font>\n";
        return 2;
    }
    const fs::path corpus = argv[1];
    // Fonts are read first, so a bad path ends the run before any folder is touched.
    const std::vector<Bytes> fonts = FontSeeds(argv[2], argv[3]);
    if (fonts.empty()) {
        std::cerr << "the fonts " << argv[2] << " and " << argv[3] << " could not be read\n";
        return 1;
    }
    // WaveBytes' default format with 64 bytes of 0x10, then two variants with explicit fields; the
    // list below ends with the LIST-chunk copy.
    const Bytes mono = testsupport::WaveBytes({}, Bytes(64, 0x10));
    const Bytes stereo = testsupport::WaveBytes({3, 2, 48000, 32}, Bytes(64, 0));
    const Bytes noChannels = testsupport::WaveBytes({1, 0, 44100, 16}, Bytes(64, 0));

    // Folder names match the fuzz targets' names, one corpus folder each.
    WriteSeeds(corpus / "fuzz_h2b", H2BSeeds());
    WriteSeeds(corpus / "fuzz_level_json", LevelSeeds());
    WriteSeeds(corpus / "fuzz_ini", IniSeeds());
    WriteSeeds(corpus / "fuzz_ini_number", NumberSeeds());
    WriteSeeds(corpus / "fuzz_menu_fonts", fonts);
    WriteSeeds(corpus / "fuzz_wave_format", {mono, stereo, noChannels, WaveWithListChunk()});
    WriteSeeds(corpus / "fuzz_high_scores", HighScoreSeeds());
    WriteSeeds(corpus / "fuzz_leaderboard_reply", ReplySeeds());
    WriteSeeds(corpus / "fuzz_printable_reply", PrinterSeeds());
    WriteSeeds(corpus / "fuzz_shader_interface", ShaderSeeds());
    return 0;
}
