// The JSON level file: key derivation, instances, first-instance rules, and every malformed
// file failing the read without a crash.
#include <gtest/gtest.h>

#include "level/level_file.h"
#include "level_test_support.h"

using level_test::TempFolder;

namespace {

// Sixteen numbers read as a 4×4 matrix; entries 12 to 14 hold the translation, as the moved matrix
// below shows.
const char* const kIdentity = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1]";

// Builds the eight corners of a box: the z0 face from (x0,y0) around to (x0,y1), then the same
// four at z1, so corner 6 is (x1,y1,z1).
std::string Bounds(float x0, float y0, float z0, float x1, float y1, float z1) {
    auto point = [](float x, float y, float z) {
        return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) + "]";
    };
    return "[" + point(x0, y0, z0) + "," + point(x1, y0, z0) + "," + point(x1, y1, z0) + "," + point(x0, y1, z0) + "," +
           point(x0, y0, z1) + "," + point(x1, y0, z1) + "," + point(x1, y1, z1) + "," + point(x0, y1, z1) + "]";
}

// A mesh entity with bounds from -1 to 1 on each axis; extra is pasted in after the bounds, so it
// must start with a comma.
std::string MeshEntity(const std::string& name, const std::string& extra = "", const std::string& matrix = kIdentity) {
    return "{\"name\":\"" + name + "\",\"matrix\":" + matrix +
           ",\"is_mesh\":true,\"bounds\":" + Bounds(-1, -1, -1, 1, 1, 1) + extra + "}";
}

// Joins the entity texts with commas inside the top-level entities array.
std::string Level(const std::vector<std::string>& entities) {
    std::string text = "{\"entities\":[";
    for (size_t i = 0; i < entities.size(); ++i) text += (i ? "," : "") + entities[i];
    return text + "]}";
}

struct ReadResult {
    bool ok;
    LevelFileModelTable table;
    // Filled from the log file, with each line's date and thread prefix removed.
    std::vector<std::string> log;  // the texts after the category
};

ReadResult Read(const TempFolder& folder, const std::string& text) {
    level_test::WriteText(folder / "level.json", text);
    // The log is removed first because GLog appends to an existing file (see LevelLog below), and
    // each result must hold only its own read's lines.
    std::remove((folder / "log.txt").c_str());
    GW::SYSTEM::GLog log;
    log.Init((folder / "log.txt").c_str());
    ReadResult result;
    result.ok = ReadLevelFile(folder / "level.json", result.table, log);
    result.log = level_test::LogTexts(level_test::ReadText(folder / "log.txt"), "\r\n");
    return result;
}

}  // namespace

TEST(LevelFile, KeyIsTheNameUpToItsLastDot) {
    // The key is the name up to its last dot, followed by ".h2b": "Board.Frame.Left" gives
    // "Board.Frame.h2b", a name with no dot keeps all of it, and ".hidden" and "" both give
    // ".h2b".
    const std::pair<const char*, const char*> cases[] = {
        {"Crate.001", "Crate.h2b"}, {"Board.Frame.Left", "Board.Frame.h2b"},
        {"NoDot", "NoDot.h2b"},     {"Trailing.", "Trailing.h2b"},
        {".hidden", ".h2b"},        {"", ".h2b"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(MakeH2BKey(name), key) << name;
}

TEST(LevelFile, InstancesShareAModelAndTheFirstInstanceDecides) {
    TempFolder folder;
    std::string moved = "[1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1]";
    // Crate.001 and Crate.002 map to one key; Light.Sun is not a mesh, and Flags has true and
    // false in its matrix.
    ReadResult result = Read(
        folder, Level({
                    MeshEntity("Zed", ",\"gameType\":\"none\""),
                    MeshEntity("Crate.001", ",\"staticCollidable\":true,\"gameType\":\"\""),
                    "{\"name\":\"Crate.002\",\"matrix\":" + moved +
                        ",\"is_mesh\":true,\"bounds\":" + Bounds(-5, -5, -5, 5, 5, 5) + ",\"staticCollidable\":false}",
                    "{\"name\":\"Light.Sun\",\"matrix\":" + std::string(kIdentity) + ",\"is_mesh\":false}",
                    MeshEntity("Odd", ",\"gameType\":\"None\""),
                    MeshEntity("Flags", "", "[true,false,0,0, 0,1,0,0, 0,0,1,0, 0.5,-2,3,1]"),
                }));
    ASSERT_TRUE(result.ok);

    std::vector<std::string> keys;
    for (const auto& entry : result.table) keys.push_back(entry.first);
    // The keys come out sorted rather than in file order: Zed is first in the file but last here.
    EXPECT_EQ(keys, (std::vector<std::string>{"Crate.h2b", "Flags.h2b", "Odd.h2b", "Zed.h2b"}));

    const LevelFileModel& crate = result.table.at("Crate.h2b");
    EXPECT_EQ(crate.instanceNames, (std::vector<std::string>{"Crate.001", "Crate.002"}));
    ASSERT_EQ(crate.instanceTransforms.size(), 2u);
    // The second instance keeps its own transform, whose translation (5,6,7) sits in entries 12 to
    // 14.
    EXPECT_EQ(crate.instanceTransforms[1][12], 5.0f);
    EXPECT_EQ(crate.instanceTransforms[1][14], 7.0f);
    // The first instance decides staticCollidable and bounds: Crate.002 says false and spans -5 to
    // 5, yet the model keeps true and corner (1,1,1).
    EXPECT_TRUE(crate.staticCollidable);
    EXPECT_TRUE(crate.hasGameType);  // the empty string is a game type
    EXPECT_EQ(crate.bounds[6], (std::array<float, 3>{1, 1, 1}));

    // A gameType of exactly "none" means no game type, and a missing staticCollidable reads as
    // false.
    EXPECT_FALSE(result.table.at("Zed.h2b").hasGameType);
    EXPECT_FALSE(result.table.at("Zed.h2b").staticCollidable);
    EXPECT_TRUE(result.table.at("Odd.h2b").hasGameType);  // only "none" exactly means none
    EXPECT_EQ(result.table.count("Light.h2b"), 0u);
    // true and false in a matrix are read as 1 and 0.
    EXPECT_EQ(result.table.at("Flags.h2b").instanceTransforms[0][0], 1.0f);
    EXPECT_EQ(result.table.at("Flags.h2b").instanceTransforms[0][1], 0.0f);
    EXPECT_EQ(result.table.at("Flags.h2b").instanceTransforms[0][12], 0.5f);

    const std::string boundary =
        "[INFO]\tBoundary: Left -1.000000 Right 1.000000 Bottom -1.000000 "
        "Top 1.000000 Near -1.000000 Far 1.000000";
    // One message per entity in file order, and a boundary line only for mesh entities, so Light
    // has none; the second Crate logs its own -5..5 bounds even though the model keeps the first.
    EXPECT_EQ(result.log, (std::vector<std::string>{
                              "[MESSAGE]\tBegin Reading Game Level Text File.",
                              "[MESSAGE]\tZed.h2b",
                              boundary,
                              "[MESSAGE]\tCrate.h2b",
                              boundary,
                              "[MESSAGE]\tCrate.h2b",
                              "[INFO]\tBoundary: Left -5.000000 Right 5.000000 Bottom -5.000000 "
                              "Top 5.000000 Near -5.000000 Far 5.000000",
                              "[MESSAGE]\tLight.h2b",
                              "[MESSAGE]\tOdd.h2b",
                              boundary,
                              "[MESSAGE]\tFlags.h2b",
                              boundary,
                              "[MESSAGE]\tGame Level File Reading Complete.",
                          }));
}

// A missing or empty entities array, or a root with other keys only, reads as an empty level
// rather than an error.
TEST(LevelFile, EmptyLevelsLoad) {
    TempFolder folder;
    for (const char* text : {"{}", "{\"entities\":[]}", "{\"other\":1}"}) {
        ReadResult result = Read(folder, text);
        EXPECT_TRUE(result.ok) << text;
        EXPECT_TRUE(result.table.empty()) << text;
    }
}

TEST(LevelFile, MalformedFilesFailTheRead) {
    TempFolder folder;
    std::string bounds = Bounds(-1, -1, -1, 1, 1, 1);
    // rfind(",[") finds where the eighth corner starts, so cutting there and closing the array
    // leaves seven corners.
    std::string sevenCorners = bounds.substr(0, bounds.rfind(",[")) + "]";
    // The checks apply to every entity, so a non-mesh entity with a short matrix fails, and one
    // bad entity fails the whole read, even after good ones.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{\"entities\":["},
        {"empty file", ""},
        {"root is an array", "[]"},
        {"entities is an object", "{\"entities\":{\"a\":" + MeshEntity("A") + "}}"},
        {"entities is a string", "{\"entities\":\"none\"}"},
        {"entity is not an object", Level({"42"})},
        {"name missing", Level({"{\"matrix\":" + std::string(kIdentity) + ",\"is_mesh\":false}"})},
        {"name not a string", Level({"{\"name\":7,\"matrix\":" + std::string(kIdentity) + ",\"is_mesh\":false}"})},
        {"matrix too short", Level({MeshEntity("A", "", "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0]")})},
        {"matrix with text", Level({MeshEntity("A", "", "[1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,\"0\",1]")})},
        {"matrix not an array", Level({MeshEntity("A", "", "{}")})},
        {"is_mesh missing", Level({"{\"name\":\"A\",\"matrix\":" + std::string(kIdentity) + "}"})},
        {"is_mesh a number", Level({"{\"name\":\"A\",\"matrix\":" + std::string(kIdentity) + ",\"is_mesh\":1}"})},
        {"non-mesh entity with a short matrix", Level({"{\"name\":\"A\",\"matrix\":[1,2,3],\"is_mesh\":false}"})},
        {"bounds missing", Level({"{\"name\":\"A\",\"matrix\":" + std::string(kIdentity) + ",\"is_mesh\":true}"})},
        {"seven corners", Level({"{\"name\":\"A\",\"matrix\":" + std::string(kIdentity) +
                                 ",\"is_mesh\":true,\"bounds\":" + sevenCorners + "}"})},
        {"corner with two numbers", Level({"{\"name\":\"A\",\"matrix\":" + std::string(kIdentity) +
                                           ",\"is_mesh\":true,\"bounds\":[[0,0],[0,0,0],[0,0,0],[0,0,0],"
                                           "[0,0,0],[0,0,0],[0,0,0],[0,0,0]]}"})},
        {"staticCollidable a string", Level({MeshEntity("A", ",\"staticCollidable\":\"yes\"")})},
        {"gameType a number", Level({MeshEntity("A", ",\"gameType\":3")})},
        {"bad entity after good ones", Level({MeshEntity("A"), MeshEntity("B"), "null"})},
    };
    // The folder is reused because Read overwrites the level file and clears the log for each
    // case.
    for (const auto& [name, text] : cases) {
        ReadResult result = Read(folder, text);
        EXPECT_FALSE(result.ok) << name;
    }
}

// The reader stops at the first zero byte, so the bytes after it are never parsed.
TEST(LevelFile, TextEndsAtItsFirstZeroByte) {
    TempFolder folder;
    std::string text = Level({MeshEntity("A")});
    text.push_back('\0');
    text += "trailing bytes that are not JSON";
    ReadResult result = Read(folder, text);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.table.size(), 1u);
}

TEST(LevelFile, MissingFileIsReported) {
    TempFolder folder;
    GW::SYSTEM::GLog log;
    log.Init((folder / "log.txt").c_str());
    LevelFileModelTable table;
    EXPECT_FALSE(ReadLevelFile(folder / "absent.json", table, log));
    std::string content = level_test::ReadText(folder / "log.txt");
    // The error names the missing path and ends with the log file's own \r\n.
    EXPECT_NE(content.find("[ERROR]\tGame level not found: " + (folder / "absent.json") + "\r\n"), std::string::npos);
}

// EchoToConsole is turned on through log after copy was made, yet copy's line must reach the
// console too, so both handles share one logger.
TEST(LevelLog, LinesCarryDateThreadAndCategory) {
    TempFolder folder;
    std::string path = folder / "CPULevelLog.txt";
    level_test::WriteText(path, "earlier run\r\n");
    {
        GW::SYSTEM::GLog log;
        ASSERT_EQ(log.Init(path.c_str()), GW::GReturn::SUCCESS);
        GW::SYSTEM::GLog copy = log;  // handed on by value, same file
        testing::internal::CaptureStdout();
        log.EchoToConsole(true);
        copy.WriteCategorized("EVENT", "first");
        log.WriteCategorized("WARNING", "second");
        std::string console = testing::internal::GetCapturedStdout();
        // Console lines end in \n, while the file uses \r\n.
        EXPECT_NE(console.find("]\t[EVENT]\tfirst\n"), std::string::npos) << console;
        EXPECT_NE(console.find("]\t[WARNING]\tsecond\n"), std::string::npos) << console;
    }
    std::string content = level_test::ReadText(path);
    ASSERT_EQ(content.rfind("earlier run\r\n", 0), 0u);  // appended, not replaced
    // 13 skips "earlier run\r\n" (11 characters plus 2), leaving only this test's two lines.
    EXPECT_EQ(level_test::LogTexts(content.substr(13), "\r\n"),
              (std::vector<std::string>{"[EVENT]\tfirst", "[WARNING]\tsecond"}));
}

// Init fails for a folder that does not exist, and every later write then returns FAILURE and
// prints nothing, even with echo turned on.
TEST(LevelLog, ALogThatCannotOpenWritesNothing) {
    TempFolder folder;
    GW::SYSTEM::GLog log;
    EXPECT_EQ(log.Init((folder / "no_such_folder/log.txt").c_str()), GW::GReturn::FAILURE);
    testing::internal::CaptureStdout();
    log.EchoToConsole(true);
    EXPECT_EQ(log.WriteCategorized("ERROR", "lost"), GW::GReturn::FAILURE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
