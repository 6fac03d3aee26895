// "[MCI ERROR]" lines reach standard output whatever orientation the stream took first, and
// never cost the game its other console lines. Each case runs in a fresh process, since a
// stream's orientation is fixed by its first write.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "support/wave_file.h"

namespace {

std::string RunProbe(const std::string& arguments) {
    const std::string command = std::string("'") + VEXBANE_TOOLS_DIR + "/mci_console_probe' " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "popen failed";
    std::string output;
    char buffer[512];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) { output.append(buffer, read); }
    const int status = pclose(pipe);
    if (status != 0) output += "exit status " + std::to_string(status);
    return output;
}

const std::string kStopAndCloseErrors =
    "[MCI ERROR] Command: stop KJX_MUSIC_ALIAS -> "
    "The alias is not open, or is not known to the media-control layer.\n"
    "[MCI ERROR] Command: close KJX_MUSIC_ALIAS -> "
    "The alias is not open, or is not known to the media-control layer.\n";

TEST(MciConsoleOrientationTest, ErrorLinesAppearInEveryOrientationAndKeepTheOtherLines) {
    struct Case {
        const char* mode;
        std::string expected;
    };
    const Case cases[] = {
        // The game's case: narrow lines long before the first music command.
        {"narrow-first", "[Probe] narrow before\n" + kStopAndCloseErrors + "[Probe] narrow after\n"},
        // Nothing before: the error lines must not turn the stream wide and mute later lines.
        {"nothing-first", kStopAndCloseErrors + "[Probe] narrow after\n"},
        {"wide-first", "[Probe] wide before\n" + kStopAndCloseErrors + "[Probe] wide after\n"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.mode);
        EXPECT_EQ(RunProbe(entry.mode), entry.expected);
    }
}

TEST(MciConsoleOrientationTest, PathsOutsideAsciiArriveAsUtf8AfterNarrowOutput) {
    testsupport::TempFolder folder;
    const std::string notAudio = (folder.path() / "M\xc3\xbcsik \xe2\x99\xaa.wav").string();
    std::ofstream(notAudio) << "text, not wave audio";
    const std::string output = RunProbe("narrow-first '" + notAudio + "'");
    EXPECT_NE(output.find("[MCI ERROR] Command: open \"" + notAudio +
                          "\" type waveaudio alias KJX_MUSIC_ALIAS -> "
                          "The file is not wave audio this device can play.\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("[Probe] narrow after\n"), std::string::npos) << output;
}

}  // namespace
