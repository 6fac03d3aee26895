// The one whole-file reader of the configuration, the high-score table and the menu font:
// a regular file is read to its end; anything else is turned away with the reason of the
// call that failed, and nothing at the path can make it wait.
#include "platform/file_read.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Longer than one read's buffer, with a zero byte and a line end that text mode could touch.
std::string LongBinaryText() {
    std::string text("a\0b\r\n", 5);
    while (text.size() < 200000) text += text;
    return text;
}

TEST(WholeFileRead, ARegularFileIsReadToItsEnd) {
    TempFolder folder;
    for (const std::string& text : {LongBinaryText(), std::string()}) {
        SCOPED_TRACE(text.size());
        WriteFile(folder.path() / "file", text);
        std::string contents = "left over";
        const FileRead read = ReadWholeFile((folder.path() / "file").string(), contents);
        EXPECT_EQ(read.error, 0);
        EXPECT_EQ(read.reason, "");
        EXPECT_EQ(contents, text);
    }
}

// A pipe with no writer would hold up a blocking open for ever, and a device such as
// /dev/zero would never end; both are turned away at once.
TEST(WholeFileRead, WhatIsNotARegularFileIsTurnedAwayWithItsReason) {
    TempFolder folder;
    fs::create_directory(folder.path() / "folder");
    ASSERT_EQ(::mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
    const struct {
        fs::path path;
        int error;
        const char* reason;
    } cases[] = {
        {folder.path() / "missing", ENOENT, "No such file or directory"},
        {folder.path() / "folder", EISDIR, "Is a directory"},
        {folder.path() / "pipe", EINVAL, "Not a regular file"},
        {"/dev/zero", EINVAL, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string contents = "left over";
        const FileRead read = ReadWholeFile(c.path.string(), contents);
        EXPECT_EQ(read.error, c.error);
        EXPECT_EQ(read.reason, c.reason);
        EXPECT_EQ(contents, "");
    }
}

}  // namespace
