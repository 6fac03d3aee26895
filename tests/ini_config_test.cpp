// The INI dialect, the conversions, the saved form, the choice of file and the save itself.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/game_config.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WorkingFolderScope;
using testsupport::WriteFile;

namespace {

// Builds a document through ParseIniStream; any parse exception reaches the caller.
ini::IniFile Parse(const std::string& text) {
    ini::IniFile document;
    std::istringstream stream(text);
    document.ParseIniStream(stream);
    return document;
}

// Gives the saved form as a string, so tests can compare it byte for byte.
std::string Write(const ini::IniFile& document) {
    std::ostringstream stream;
    document.WriteIniStream(stream);
    return stream.str();
}

// A text that parses yields "(no error)", so it fails the EXPECT_EQ as a mismatch. Exceptions
// other than std::logic_error still escape and fail the test.
std::string ParseErrorText(const std::string& text) {
    try {
        Parse(text);
    } catch (const std::logic_error& error) { return error.what(); }
    return "(no error)";
}

}  // namespace

// Expects ';' and '#' to start a comment anywhere on a line, a backslash before either to keep it
// as text, surrounding whitespace to be trimmed, and an empty key or an empty value to be allowed.
TEST(IniDialect, CommentsEscapesAndTrimming) {
    const ini::IniFile document = Parse(
        "# a comment line\n"
        "\n"
        "[Grid]\n"
        "rows   = 15 ; the number of rows\n"
        "\tcols=8\t\r\n"
        "path = x\\;y\n"
        "colour = red # trailing comment\n"
        "hash = a\\#b\n"
        "back = C:\\games\\vexbane\n"
        "=empty key\n"
        "blank =\n");
    const ini::IniSection& grid = document.at("Grid");
    EXPECT_EQ(grid.at("rows").text(), "15");
    // Both the leading tab and the trailing tab with its CR are trimmed.
    EXPECT_EQ(grid.at("cols").text(), "8");
    EXPECT_EQ(grid.at("path").text(), "x;y");
    EXPECT_EQ(grid.at("colour").text(), "red");
    EXPECT_EQ(grid.at("hash").text(), "a#b");
    // A backslash not before a comment character stays as it is.
    EXPECT_EQ(grid.at("back").text(), "C:\\games\\vexbane");
    EXPECT_EQ(grid.at("").text(), "empty key");
    EXPECT_EQ(grid.at("blank").text(), "");
    // Eight keys: the comment line and the blank line add none.
    EXPECT_EQ(grid.size(), 8u);
}

// Expects the text between the brackets to be kept exactly, text after ']' to be ignored, a
// repeated key to keep its last value, and a repeated section to merge.
TEST(IniDialect, SectionsKeepTheirNamesAndMerge) {
    const ini::IniFile document = Parse(
        "[ Spaced ]\n"
        "a = 1\n"
        "[Window] ignored text\n"
        "width = 640\n"
        "width = 800\n"
        "[Other]\n"
        "b = 2\n"
        "[Window]\n"
        "height = 600\n");
    EXPECT_TRUE(document.count(" Spaced "));
    EXPECT_FALSE(document.count("Spaced"));
    EXPECT_EQ(document.at("Window").at("width").text(), "800");
    EXPECT_EQ(document.at("Window").at("height").text(), "600");
    // Two keys: the second width replaces the first, and the second [Window] adds only height.
    EXPECT_EQ(document.at("Window").size(), 2u);
    try {
        document.at("Window").at("depth");
        ADD_FAILURE() << "found a missing key";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "[Window]: missing configuration key 'depth'");
    }
    try {
        document.at("Missing");
        ADD_FAILURE() << "found a missing section";
    } catch (const std::out_of_range& error) { EXPECT_STREQ(error.what(), "missing configuration section [Missing]"); }
}

TEST(IniDialect, SyntaxErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1 and include comment and blank lines: in the fifth case, "broken"
    // follows "[A]", "ok = 1", two blank lines and a comment, so it is l.6. The last three cases
    // show the mark skipped only once and only at the very start: after a newline, after a second
    // mark, or after a space, "[Window]" is not read as a section.
    const Case cases[] = {
        {"; leading comment\n\nkey = value\n", "l.3: ini parsing failed, field has no section"},
        {"[Window\nwidth = 1\n", "l.1: ini parsing failed, section not closed"},
        {"[Window]\nwidth = 1\n[]\n", "l.3: ini parsing failed, section is empty"},
        {"[Window]\n# note\nwidth 1280\n", "l.3: ini parsing failed, no '=' found"},
        {"[A]\nok = 1\n\n\n; x\nbroken\n", "l.6: ini parsing failed, no '=' found"},
        // A byte-order mark is skipped at the very start of the text only.
        {"\n\xEF\xBB\xBF[Window]\nwidth = 1\n", "l.2: ini parsing failed, field has no section"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF[Window]\nwidth = 1\n", "l.1: ini parsing failed, field has no section"},
        {" \xEF\xBB\xBF[Window]\nwidth = 1\n", "l.1: ini parsing failed, field has no section"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseErrorText(c.text), c.error) << c.text;
}

// The mark some editors put at the start of a UTF-8 file is skipped there only; anywhere else
// its bytes stay what they were.
TEST(IniDialect, AByteOrderMarkAwayFromTheStartIsText) {
    // Inside a section the mark becomes part of the key's name and of the value.
    const ini::IniFile document = Parse("[Window]\n\xEF\xBB\xBFwidth = 1\ntitle = \xEF\xBB\xBFVexbane\n");
    EXPECT_FALSE(document.at("Window").count("width"));
    EXPECT_EQ(document.at("Window").at("\xEF\xBB\xBFwidth").text(), "1");
    EXPECT_EQ(document.at("Window").at("title").text(), "\xEF\xBB\xBFVexbane");
}

// Parsing into a filled document drops the sections it had.
TEST(IniDialect, ParsingReplacesTheWholeContent) {
    ini::IniFile document = Parse("[Old]\nkey = 1\n");
    std::istringstream stream("[New]\nkey = 2\n");
    document.ParseIniStream(stream);
    EXPECT_FALSE(document.count("Old"));
    EXPECT_EQ(document.at("New").at("key").text(), "2");
}

TEST(IniConversions, ParseIniIntCases) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    // Expects decimal, hex with either prefix, and bare text with hex letters read as hex: "ff" is
    // 255 and "1e3" is 0x1E3 = 256 + 224 + 3 = 483. A leading zero stays decimal, empty text is 0,
    // and values outside int32 clamp to its limits, so "0x80000000" gives 2147483647.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"010", 10},
        {"1e3", 483},
        {"", 0},
        {"ff", 255},
        {"-0x10", -16},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648},
        {"2147483647", 2147483647},
        {"0x80000000", 2147483647},
        {"99999999999999999999999", 2147483647},
    };
    for (const Case& c : cases) EXPECT_EQ(ini::ParseIniInt(c.text), c.expected) << c.text;

    // Trailing units, a decimal point, a non-hex letter, a bare prefix, a bare sign and an inner
    // space each throw invalid_argument.
    for (const char* bad : {"12px", "1.5", "x", "0x", "-", "1 2"}) {
        try {
            ini::ParseIniInt(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::invalid_argument& error) { EXPECT_STREQ(error.what(), "field is not an int") << bad; }
    }
}

TEST(IniConversions, FieldsConvertOnRequest) {
    const ini::IniFile document = Parse("[S]\nsize = 2.5cm\nword = wide\nnumber = 0x500\n");
    const ini::IniSection& section = document.at("S");
    // Unlike the int parse, the float parse is expected to take the leading number of "2.5cm".
    EXPECT_FLOAT_EQ(section.at("size").as<float>(), 2.5f);
    EXPECT_THROW(section.at("word").as<float>(), std::invalid_argument);
    // A float beyond range throws out_of_range rather than giving infinity.
    EXPECT_THROW(ini::ParseIniFloat(ini::IniField("1e999")), std::out_of_range);
    EXPECT_EQ(section.at("number").as<int>(), 1280);
    EXPECT_EQ(section.at("word").as<std::string>(), "wide");

    ini::IniField field;
    // Assigning an int stores its decimal text; FormatIniInt writes the int32 maximum unchanged.
    field = -123;
    EXPECT_EQ(field.text(), "-123");
    ini::FormatIniInt(field, 2147483647);
    EXPECT_EQ(field.text(), "2147483647");
}

// Expects sections and keys sorted by bytes, so every upper-case name comes before any lower-case
// one ("Window" before "grid", "Zeta" before "alpha"). Expects no spaces around '=', no comments,
// and ';' and '#' escaped again.
TEST(IniSave, SortedByteWiseWithEscapesAndNoDecoration) {
    const ini::IniFile document = Parse(
        "[Window]\n"
        "width = 1280\n"
        "height = 720\n"
        "[Grid]\n"
        "rows = 16\n"
        "[grid]\n"
        "Zeta = 1\n"
        "alpha = two words\n"
        "[Text]\n"
        "path = x\\;y\\#z\n");
    EXPECT_EQ(Write(document),
              "[Grid]\nrows=16\n"
              "[Text]\npath=x\\;y\\#z\n"
              "[Window]\nheight=720\nwidth=1280\n"
              "[grid]\nZeta=1\nalpha=two words\n");
    // What is written reads back to the same content.
    const ini::IniFile reread = Parse(Write(document));
    // Writing what was read back gives the same bytes, so the saved form is stable.
    EXPECT_EQ(Write(reread), Write(document));
    EXPECT_EQ(reread.at("Text").at("path").text(), "x;y#z");
    EXPECT_EQ(reread.at("grid").at("alpha").text(), "two words");
}

// Section and key names are escaped like values, so they survive a round trip.
TEST(IniSave, NamesWithCommentCharactersRoundTrip) {
    ini::IniFile document;
    document["Odd;Section"]["key#1"] = "v;a#l";
    const std::string written = Write(document);
    EXPECT_EQ(written, "[Odd\\;Section]\nkey\\#1=v\\;a\\#l\n");
    EXPECT_EQ(Parse(written).at("Odd;Section").at("key#1").text(), "v;a#l");
}

TEST(ConfigFileChoice, ByModificationTime) {
    TempFolder folder;
    const fs::path defaults = folder.path() / "defaults.ini";
    const fs::path saved = folder.path() / "saved.ini";

    // Without the defaults nothing is chosen, even when a saved file exists.
    EXPECT_FALSE(ChooseConfigFile(defaults.string(), saved.string()).has_value());
    WriteFile(saved, "[A]\n");
    EXPECT_FALSE(ChooseConfigFile(defaults.string(), saved.string()).has_value()) << "a saved file alone is not enough";

    fs::remove(saved);
    WriteFile(defaults, "[A]\n");
    EXPECT_EQ(ChooseConfigFile(defaults.string(), saved.string()), defaults.string());

    WriteFile(saved, "[A]\n");
    // Both times are set explicitly, so the result does not depend on how finely the file system
    // stamps two quick writes.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(defaults, now);
    fs::last_write_time(saved, now);
    // On a tie the saved file wins.
    EXPECT_EQ(ChooseConfigFile(defaults.string(), saved.string()), saved.string()) << "same time";
    fs::last_write_time(saved, now + std::chrono::seconds(5));
    EXPECT_EQ(ChooseConfigFile(defaults.string(), saved.string()), saved.string()) << "saved newer";
    fs::last_write_time(saved, now - std::chrono::seconds(5));
    EXPECT_EQ(ChooseConfigFile(defaults.string(), saved.string()), defaults.string()) << "saved older";
}

// Expects the save to leave the file readable by its owner only, whatever mode the replaced file
// had.
TEST(ConfigSave, AtomicOwnerOnlyAndFailuresReported) {
    TempFolder folder;
    const fs::path saved = folder.path() / "saved.ini";
    WriteFile(saved, "old content\n");
    ::chmod(saved.c_str(), 0644);

    ini::IniFile document;
    document["Leaderboard"]["accessId"] = "secret";
    ASSERT_TRUE(SaveIniFileAtomically(document, saved.string()));
    EXPECT_EQ(ReadFile(saved), "[Leaderboard]\naccessId=secret\n");
    struct stat info {};
    ASSERT_EQ(::stat(saved.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Nothing but the saved file is left in the folder.
    int entries = 0;
    // Only the saved file may remain: a temporary file left by the save would raise the count.
    for (const auto& entry : fs::directory_iterator(folder.path())) entries += entry.exists();
    EXPECT_EQ(entries, 1);

    // A folder that cannot take the file: the old file is kept and the failure reported.
    const fs::path missingFolder = folder.path() / "no-such-folder" / "saved.ini";
    // The failure is reported on stderr as well as by the false return.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveIniFileAtomically(document, missingFolder.string()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not save"), std::string::npos);

    // A folder standing where the file should be stays as it is.
    const fs::path folderInTheWay = folder.path() / "taken.ini";
    fs::create_directory(folderInTheWay);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveIniFileAtomically(document, folderInTheWay.string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Config] Could not save " + folderInTheWay.string() + ": it is a folder, not a regular file\n");
    EXPECT_TRUE(fs::is_directory(folderInTheWay));
    // Two entries, saved.ini and taken.ini: the missing folder was never created.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
        << "no temporary file is left behind";
}

TEST(GameConfigLifetime, LoadsChosenFileAndSavesWhenDestroyed) {
    TempFolder folder;
    // The game runs from bin, so its configuration paths "../defaults.ini" and "../saved.ini"
    // resolve to the temporary folder.
    WorkingFolderScope inBin(folder.path() / "bin");
    WriteFile(folder.path() / "defaults.ini", "; shipped\n[Window]\nwidth = 0x500\nheight=720\n");
    {
        GameConfig config;
        EXPECT_EQ(config.fieldSeparator, '=');
        EXPECT_EQ(config.escapeChar, '\\');
        EXPECT_EQ(config.commentPrefixes, (std::vector<std::string>{"#", ";"}));
        // The hex text 0x500 converts to 1280 when read as an int.
        EXPECT_EQ(config.at("Window").at("width").as<int>(), 1280);
        config["Leaderboard"]["entry1_score"] = 500;
        // Nothing is written until the configuration is destroyed.
        EXPECT_FALSE(fs::exists(folder.path() / "saved.ini"));
    }
    // The save is sorted, drops the comment, and keeps "0x500" as the text it was read as.
    EXPECT_EQ(ReadFile(folder.path() / "saved.ini"),
              "[Leaderboard]\nentry1_score=500\n[Window]\nheight=720\nwidth=0x500\n");

    // The saved file is not older than the defaults now, so it is the one loaded next time.
    {
        GameConfig config;
        EXPECT_EQ(config.at("Leaderboard").at("entry1_score").as<int>(), 500);
    }
}

TEST(GameConfigLifetime, MissingDefaultsAndSyntaxErrorsStopLoading) {
    TempFolder folder;
    WorkingFolderScope inBin(folder.path() / "bin");
    WriteFile(folder.path() / "saved.ini", "[Window]\nwidth=1\n");
    // A saved file alone is not loaded: the defaults are required.
    EXPECT_THROW(GameConfig{}, MissingDefaultsError);

    fs::remove(folder.path() / "saved.ini");
    WriteFile(folder.path() / "defaults.ini", "[Window\n");
    try {
        GameConfig config;
        ADD_FAILURE() << "loaded a broken file";
    } catch (const std::logic_error& error) {
        // The parse error is prefixed with the path as the game opened it.
        EXPECT_STREQ(error.what(), "../defaults.ini: l.1: ini parsing failed, section not closed");
    }
    EXPECT_FALSE(fs::exists(folder.path() / "saved.ini")) << "a configuration that failed to load is not saved";

    // A damaged saved file is named, with the way back to the defaults.
    WriteFile(folder.path() / "defaults.ini", "[Window]\n");
    WriteFile(folder.path() / "saved.ini", "[Window]\nwidth\n");
    try {
        GameConfig config;
        ADD_FAILURE() << "loaded a broken file";
    } catch (const std::logic_error& error) {
        // A broken saved file's message adds how to return to the defaults.
        EXPECT_STREQ(error.what(),
                     "../saved.ini: l.2: ini parsing failed, no '=' found (removing ../saved.ini returns to the "
                     "settings of ../defaults.ini)");
    }
    // The failed load leaves the broken file as it was.
    EXPECT_EQ(ReadFile(folder.path() / "saved.ini"), "[Window]\nwidth\n");
}

// What ends the game names the file, the section, the key and the text that failed.
TEST(GameConfigLifetime, ReadingErrorsNameTheFileSectionKeyAndText) {
    TempFolder folder;
    WorkingFolderScope inBin(folder.path() / "bin");
    WriteFile(folder.path() / "defaults.ini", "[Grid]\n");
    WriteFile(folder.path() / "saved.ini", "[Grid]\nrows = 12px\ncellSize = wide\nfallSpeed = 1e999\n");
    // Loading succeeds although the values are bad: each conversion fails only when it is asked
    // for.
    const GameConfig config;
    const auto errorOf = [](const std::function<void()>& read) -> std::string {
        try {
            read();
        } catch (const std::exception& error) { return error.what(); }
        return "(no error)";
    };
    EXPECT_EQ(errorOf([&] { config.at("Grid").at("rows").as<int>(); }),
              "../saved.ini: [Grid] rows = \"12px\": field is not an int");
    EXPECT_EQ(errorOf([&] { config.at("Grid").at("cellSize").as<float>(); }),
              "../saved.ini: [Grid] cellSize = \"wide\": field is not a number");
    EXPECT_EQ(errorOf([&] { config.at("Grid").at("fallSpeed").as<float>(); }),
              "../saved.ini: [Grid] fallSpeed = \"1e999\": number out of range");
    EXPECT_EQ(errorOf([&] { config.at("Grid").at("columns"); }),
              "../saved.ini: [Grid]: missing configuration key 'columns'");
    // A missing section also names the file it was looked for in.
    EXPECT_EQ(errorOf([&] { config.at("Level1"); }), "../saved.ini: missing configuration section [Level1]");
}

// A saved file the game may not read is reported as such, not as a file without settings.
TEST(GameConfigLifetime, AnUnreadableSavedFileIsNamedWithTheReason) {
    TempFolder folder;
    WorkingFolderScope inBin(folder.path() / "bin");
    WriteFile(folder.path() / "defaults.ini", "[Level1]\n");
    const std::string wayOut = " (removing ../saved.ini returns to the settings of ../defaults.ini)";

    // A pipe without a writer once held the start up for ever.
    const struct {
        std::function<void(const fs::path&)> make;
        const char* reason;
    } inTheWay[] = {
        {[](const fs::path& path) { fs::create_directory(path); }, "Is a directory"},
        {[](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "Not a regular file"},
    };
    for (const auto& c : inTheWay) {
        SCOPED_TRACE(c.reason);
        c.make(folder.path() / "saved.ini");
        try {
            GameConfig config;
            ADD_FAILURE() << "loaded what is not a file";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), std::string("../saved.ini: cannot be read: ") + c.reason + wayOut);
        }
        fs::remove(folder.path() / "saved.ini");
    }

    // Root reads every file, so the player who may not read it is played by a child process
    // that gives up its rights.
    WriteFile(folder.path() / "saved.ini", "[Level1]\n");
    // The file loses its owner's read right, while both folders get all rights, so the child can
    // still reach it after giving up its own.
    fs::permissions(folder.path() / "saved.ini", fs::perms::owner_write);
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(folder.path() / "bin", fs::perms::all);
    // EXPECT_EXIT runs the block in a child process. Exit code 2 means it could not give up root,
    // 1 means the file loaded, and 0 follows printing the error that the pattern is matched
    // against.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
            try {
                GameConfig config;
            } catch (const std::runtime_error& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::_Exit(0);
            }
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "\\.\\./saved\\.ini: cannot be read: Permission denied \\(removing");
}

// A byte-order mark at the start of either file once stopped the game with "l.1: ini parsing
// failed, field has no section".
TEST(GameConfigLifetime, AByteOrderMarkAtTheStartOfEitherFileIsSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    const struct {
        const char* file;
        const char* text;
    } cases[] = {
        {"defaults.ini", "[Window]\nwidth = 800\n"},
        {"defaults.ini", "; shipped\r\n[Window]\r\nwidth = 800\r\n"},
        {"saved.ini", "[Window]\nwidth = 800\n"},
        {"saved.ini", "\n[Window]\nwidth = 800\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        TempFolder folder;
        WorkingFolderScope inBin(folder.path() / "bin");
        // Written after the defaults, the saved file is the one loaded.
        WriteFile(folder.path() / "defaults.ini", "[Window]\nwidth = 640\n");
        WriteFile(folder.path() / c.file, mark + c.text);
        const GameConfig config;
        EXPECT_EQ(config.at("Window").at("width").as<int>(), 800);
        // The whole content equals what the text without the mark parses to, so the mark leaves
        // nothing behind.
        EXPECT_EQ(Write(config), Write(Parse(c.text)));
    }
}

TEST(GameConfigLifetime, InMemoryConfigurationNeverSaves) {
    TempFolder folder;
    WorkingFolderScope inBin(folder.path() / "bin");
    {
        // FromText builds a configuration from a string, with no file behind it.
        auto config = GameConfig::FromText("[Grid]\nrows = 16\ncellSize = 2.0\n");
        EXPECT_EQ(config->at("Grid").at("rows").as<int>(), 16);
        EXPECT_FLOAT_EQ(config->at("Grid").at("cellSize").as<float>(), 2.0f);
        // A field before any section makes FromText throw.
        EXPECT_THROW(GameConfig::FromText("rows = 1\n"), std::logic_error);
    }
    // Destroying a configuration built from text writes no saved file.
    EXPECT_FALSE(fs::exists(folder.path() / "saved.ini"));
}
