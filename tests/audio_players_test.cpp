// The music and sound-effect players through the real media-control layer. There is no sound
// card here, so these also show the fall-back to SDL's dummy driver, which plays in real time.

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "audio/sound_effect_player.h"
#include "support/temp_folder.h"
#include "support/wave_file.h"
#include "mci/command_interpreter.h"
#include "mci/media_control.h"
#include "mci/wide_text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Captured(const std::function<void()>& action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

std::string ErrorLine(const std::string& command, mci::MciError code) {
    return "[MCI ERROR] Command: " + command + " -> " + *mci::WideToUtf8(mci::ErrorText(code)) + "\n";
}

const std::string kNotOpen = "KJX_MUSIC_ALIAS";

// A two-second track of which only the 44-byte header is left, as a copy cut short leaves it.
void WriteTrackCutToItsHeader(const fs::path& path) {
    std::vector<char> bytes = testsupport::WaveBytes({}, std::vector<char>(44100 * 4, 0));
    bytes.resize(44);
    testsupport::WriteBytes(path, bytes);
}

// Waits until condition holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class AudioPlayersTest : public ::testing::Test {
protected:
    AudioPlayersTest() : working(folder.path()) {
        testsupport::WriteToneWave(folder.path() / "Music Files/long tone.wav", 10.0);
        testsupport::WriteToneWave(folder.path() / "Music Files/short.wav", 0.3, 660.0);
        testsupport::WriteToneWave(folder.path() / "SFX/long effect.wav", 3.0, 880.0);
        testsupport::WriteToneWave(folder.path() / "SFX/blip.wav", 0.1, 1320.0);
        // Each test starts with no track open, whatever ran before it in this process.
        Captured([this] { music.Stop(); });
    }
    ~AudioPlayersTest() override {
        Captured([this] { music.Stop(); });
    }

    testsupport::TempFolder folder;
    testsupport::WorkingFolderScope working;
    const MusicPlayer music;
    const SoundEffectPlayer soundEffects;
};

TEST_F(AudioPlayersTest, FirstPlayReportsTheFailedStopAndCloseThenPlays) {
    const std::string output = Captured([this] { music.Play("Music Files/long tone.wav"); });
    EXPECT_EQ(output, ErrorLine("stop " + kNotOpen, mci::error::kInvalidDeviceName) +
                          ErrorLine("close " + kNotOpen, mci::error::kInvalidDeviceName));
    EXPECT_TRUE(music.IsPlaying());

    // With a track open, replacing it is silent.
    EXPECT_EQ(Captured([this] { music.Play("Music Files/long tone.wav"); }), "");
    EXPECT_TRUE(music.IsPlaying());
}

TEST_F(AudioPlayersTest, IsPlayingWithNothingOpenIsFalseAndSilent) {
    bool playing = true;
    EXPECT_EQ(Captured([&] { playing = music.IsPlaying(); }), "");
    EXPECT_FALSE(playing);
}

TEST_F(AudioPlayersTest, PauseResumeAndStop) {
    Captured([this] { music.Play("Music Files/long tone.wav"); });
    ASSERT_TRUE(music.IsPlaying());
    EXPECT_EQ(Captured([this] { music.Pause(); }), "");
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(Captured([this] { music.Resume(); }), "");
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(Captured([this] { music.Stop(); }), "");
    EXPECT_FALSE(music.IsPlaying());

    EXPECT_EQ(Captured([this] { music.Resume(); }), ErrorLine("resume " + kNotOpen, mci::error::kInvalidDeviceName));
}

TEST_F(AudioPlayersTest, MissingTrackIsReportedOnceAndLeavesTheOpenTrackAlone) {
    Captured([this] { music.Play("Music Files/long tone.wav"); });
    const std::string expected =
        "[Music] File not found: " + (fs::current_path().parent_path() / "Audio Files/Music/PULSE.wav").string() + "\n";
    EXPECT_EQ(Captured([this] { music.Play(music.pulseMusic); }), expected);
    EXPECT_EQ(Captured([this] { music.Play(music.pulseMusic); }), "");
    EXPECT_TRUE(music.IsPlaying());

    // An absolute path is used as it is.
    const std::string absoluteMissing = (folder.path() / "nowhere.wav").string();
    EXPECT_EQ(Captured([&] { music.Play(absoluteMissing); }), "[Music] File not found: " + absoluteMissing + "\n");
}

TEST_F(AudioPlayersTest, PathsThatCannotBeUsedAreReportedAndNothingIsSent) {
    Captured([this] { music.Play("Music Files/long tone.wav"); });

    // A file that is no wave audio: the open fails and only the play is skipped.
    std::ofstream(folder.path() / "notes.wav") << "not audio at all";
    const std::string notAudio = (folder.path() / "notes.wav").string();
    EXPECT_EQ(Captured([&] { music.Play(notAudio); }),
              ErrorLine("open \"" + notAudio + "\" type waveaudio alias " + kNotOpen, mci::error::kInvalidFile));
    EXPECT_FALSE(music.IsPlaying());

    // Bytes that are no UTF-8 cannot be widened.
    std::string output = Captured([this] { music.Play("Music Files/\xff.wav"); });
    EXPECT_EQ(output.rfind("[Music] Exception: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);

    // A double quote would end the quoted path inside the open command early.
    testsupport::WriteToneWave(folder.path() / "Music Files/tone\" alias OTHER.wav", 0.2);
    output = Captured([this] { music.Play("Music Files/tone\" alias OTHER.wav"); });
    EXPECT_EQ(output.rfind("[Music] Exception: ", 0), 0u) << output;
    EXPECT_EQ(output.find("[MCI ERROR]"), std::string::npos) << output;
}

// A screen asks for its track on every frame none plays. A track that could not be played
// used to give its lines on every one of them: about 180 a second under the menu.
TEST_F(AudioPlayersTest, ATrackThatCannotPlayIsReportedOnceUntilAnotherIsAskedFor) {
    WriteTrackCutToItsHeader(folder.path() / "cut.wav");
    testsupport::WriteToneWave(folder.path() / "Music Files/tone\" alias OTHER.wav", 0.2);
    const std::string cutPath = (folder.path() / "cut.wav").string();
    const std::string missing = (folder.path() / "missing.wav").string();
    const std::string quoted = (folder.path() / "Music Files/tone\" alias OTHER.wav").string();
    const struct {
        const char* name;
        std::string path;
        std::string lines;  // of one attempt, with a track open
    } cases[] = {
        {"cut to its header", cutPath,
         ErrorLine("open \"" + cutPath + "\" type waveaudio alias " + kNotOpen, mci::error::kInvalidFile)},
        {"missing", missing, "[Music] File not found: " + missing + "\n"},
        {"quote in its name", quoted,
         "[Music] Exception: a music path containing '\"' cannot be opened: " + quoted + "\n"},
    };
    const auto askedOnEveryFrame = [this](const std::string& track) {
        return Captured([&] {
            for (int frame = 0; frame < 120; ++frame) music.Play(track);
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Captured([this] { music.Play("Music Files/long tone.wav"); });
        EXPECT_EQ(askedOnEveryFrame(c.path), c.lines);
        EXPECT_EQ(askedOnEveryFrame(c.path), "");

        Captured([this] { music.Play("Music Files/long tone.wav"); });
        EXPECT_TRUE(music.IsPlaying());
        EXPECT_EQ(askedOnEveryFrame(c.path), c.lines) << "another track was asked for in between";
    }
}

// The main menu's own loop with nothing open, as at the start of a run: the three lines once.
// Another track that fails too, or the music stopped, is a change of music as well.
TEST_F(AudioPlayersTest, TheMenuReportsItsDamagedTrackOnceAndAgainWhenTheMusicChanges) {
    WriteTrackCutToItsHeader(folder.path() / "MENU.wav");
    const std::string menu = (folder.path() / "MENU.wav").string();
    const std::string missing = (folder.path() / "PULSE.wav").string();
    const std::string lines =
        ErrorLine("stop " + kNotOpen, mci::error::kInvalidDeviceName) +
        ErrorLine("close " + kNotOpen, mci::error::kInvalidDeviceName) +
        ErrorLine("open \"" + menu + "\" type waveaudio alias " + kNotOpen, mci::error::kInvalidFile);
    const auto menuFrames = [&] {
        return Captured([&] {
            for (int frame = 0; frame < 120; ++frame)
                if (!music.IsPlaying()) music.Play(menu);
        });
    };
    EXPECT_EQ(menuFrames(), lines);
    EXPECT_EQ(menuFrames(), "");

    EXPECT_EQ(Captured([&] { music.Play(missing); }), "[Music] File not found: " + missing + "\n");
    EXPECT_EQ(menuFrames(), lines);

    Captured([this] { music.Stop(); });
    EXPECT_EQ(menuFrames(), lines);
}

// The mixer divides by the channel count: such a file used to end the process.
TEST_F(AudioPlayersTest, AWaveWithoutChannelsIsNoAudioForMusicAndEffects) {
    testsupport::WriteBytes(folder.path() / "silent.wav",
                            testsupport::WaveBytes({1, 0, 44100, 16}, std::vector<char>(8192, 0)));
    const std::string silent = (folder.path() / "silent.wav").string();
    Captured([this] { music.Play("Music Files/long tone.wav"); });
    EXPECT_EQ(Captured([&] { music.Play(silent); }),
              ErrorLine("open \"" + silent + "\" type waveaudio alias " + kNotOpen, mci::error::kInvalidFile));
    EXPECT_FALSE(music.IsPlaying());

    soundEffects.Play("SFX/long effect.wav");
    ASSERT_EQ(Mix_Playing(-1), 1);
    EXPECT_EQ(Captured([this] { soundEffects.Play("silent.wav"); }), "");
    EXPECT_EQ(Mix_Playing(-1), 0) << "the effect sounding stops, and nothing takes its place";
}

// A folder or a named pipe in place of a sound file cannot be read: reading the folder once
// ended in the stream library's exception, which named no file, and opening the pipe waited
// for a writer for ever.
TEST_F(AudioPlayersTest, AFolderOrAPipeInPlaceOfASoundFileIsUnreadableAndNothingWaitsOnIt) {
    fs::create_directory(folder.path() / "folder.wav");
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.wav").c_str(), 0600), 0);
    for (const char* name : {"folder.wav", "pipe.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder.path() / name).string();
        Captured([this] { music.Play("Music Files/long tone.wav"); });
        EXPECT_EQ(Captured([&] { music.Play(path); }),
                  ErrorLine("open \"" + path + "\" type waveaudio alias " + kNotOpen, mci::error::kFileRead));
        EXPECT_FALSE(music.IsPlaying());

        soundEffects.Play("SFX/long effect.wav");
        EXPECT_EQ(Captured([&] { soundEffects.Play(path); }), "");
        EXPECT_EQ(Mix_Playing(-1), 0) << "the effect sounding stops, and nothing takes its place";
    }
}

TEST_F(AudioPlayersTest, TrackPlaysOnceInRealTimeAndStaysOpenStopped) {
    const auto started = Clock::now();
    Captured([this] { music.Play("Music Files/short.wav"); });
    EXPECT_TRUE(music.IsPlaying());
    ASSERT_TRUE(WaitFor([this] { return !music.IsPlaying(); }, std::chrono::seconds(5)));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(250));

    wchar_t mode[128] = {};
    ASSERT_EQ(mciSendStringW(L"status KJX_MUSIC_ALIAS mode", mode, 128, nullptr), 0u);
    EXPECT_EQ(std::wstring(mode), L"stopped");
}

TEST_F(AudioPlayersTest, MissingEffectIsReportedAndPresentOnesPlaySilently) {
    const std::string expected =
        "[SFX] File not found: " + (fs::current_path().parent_path() / "Audio Files/SFX/SELECT.wav").string() + "\n";
    EXPECT_EQ(Captured([this] { soundEffects.Play(soundEffects.selectSound); }), expected);
    EXPECT_EQ(Captured([this] { soundEffects.Play("SFX/blip.wav"); }), "");
    // A name that cannot be widened falls back to the narrow call without a word.
    EXPECT_EQ(Captured([this] { soundEffects.Play("SFX/\xfe.wav"); }), "");
}

TEST_F(AudioPlayersTest, NewEffectCutsOffTheOneStillSounding) {
    soundEffects.Play("SFX/long effect.wav");
    ASSERT_EQ(Mix_Playing(-1), 1);
    soundEffects.Play("SFX/blip.wav");
    // The 3 s effect would still sound long after the 0.1 s one has ended.
    EXPECT_TRUE(WaitFor([] { return Mix_Playing(-1) == 0; }, std::chrono::milliseconds(1500)));
}

}  // namespace
