// The media-control command interpreter against a fake back end whose tracks run on a manual
// clock, so the end of a track is reached without waiting.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "mci/command_interpreter.h"
#include "mci/media_control.h"

namespace {

using mci::MciError;
namespace error = mci::error;

// Test time that moves only when Advance is called, so a test can pass the end of a track at once.
struct ManualClock {
    double now = 0.0;
    void Advance(double seconds) { now += seconds; }
};

// Plays tracks by clock arithmetic alone. A track's played time is the time banked at its last
// pause plus, when not paused, the time since it started or resumed. It has ended once stopped, or
// once that time reaches its length.
class FakeBackEnd : public mci::PlaybackBackEnd {
public:
    explicit FakeBackEnd(const ManualClock& clock) : clock_(clock) {}

    // What opening each path gives; a path not listed is missing.
    std::map<std::string, mci::OpenOutcome> outcomes;
    // Every path whose outcome is Opened needs an entry here, since OpenTrack reads it with at().
    std::map<std::string, double> lengths;  // seconds, for paths that open
    std::string lastOpenedPath;
    // Rises with each successful open and falls with each close, so tests can see that failed
    // opens left nothing open.
    int openTracks = 0;

    // Records the path first, so even a failed open shows what was asked for. A listed failure
    // outcome is returned without assigning an identifier.
    mci::OpenOutcome OpenTrack(const std::string& path, mci::TrackId& track) override {
        lastOpenedPath = path;
        const auto found = outcomes.find(path);
        if (found == outcomes.end()) return mci::OpenOutcome::FileNotFound;
        if (found->second != mci::OpenOutcome::Opened) return found->second;
        // Identifiers start at 1 and are never reused, even after a close.
        track = nextTrack_++;
        tracks_[track].length = lengths.at(path);
        ++openTracks;
        return mci::OpenOutcome::Opened;
    }
    bool StartTrack(mci::TrackId track) override {
        Track& state = tracks_.at(track);
        // Fields in declaration order: the length is kept, and the track sounds unpaused from now
        // with nothing banked. So play restarts from the beginning, including after the track has
        // ended.
        state = {state.length, true, false, clock_.now, 0.0};
        return true;
    }
    void PauseTrack(mci::TrackId track) override {
        Track& state = tracks_.at(track);
        // Banks the time played so far before freezing it; played from 0 and paused at 1, it banks
        // 1.0 s.
        state.playedBefore = Played(state);
        state.paused = true;
    }
    void ResumeTrack(mci::TrackId track) override {
        Track& state = tracks_.at(track);
        state.paused = false;
        // Banked time stays and counting resumes from now, so the ten paused seconds in the first
        // test add nothing.
        state.startedAt = clock_.now;
    }
    void StopTrack(mci::TrackId track) override { tracks_.at(track).sounding = false; }
    void CloseTrack(mci::TrackId track) override {
        tracks_.erase(track);
        --openTracks;
    }
    bool TrackHasEnded(mci::TrackId track) override {
        const Track& state = tracks_.at(track);
        // A stopped track counts as ended, as does one played to its length.
        return !state.sounding || Played(state) >= state.length;
    }
    bool PlayEffect(const std::string&) override { return true; }

private:
    struct Track {
        double length = 0.0;
        bool sounding = false;
        bool paused = false;
        double startedAt = 0.0;
        double playedBefore = 0.0;
    };
    double Played(const Track& state) const {
        return state.playedBefore + (state.paused ? 0.0 : clock_.now - state.startedAt);
    }

    const ManualClock& clock_;
    std::map<mci::TrackId, Track> tracks_;
    mci::TrackId nextTrack_ = 1;
};

class CommandInterpreterTest : public ::testing::Test {
protected:
    // One openable three-second file whose name has a space, and two that fail in different ways;
    // any other path opens as missing.
    CommandInterpreterTest() {
        backEnd.outcomes["/music/three seconds.wav"] = mci::OpenOutcome::Opened;
        backEnd.lengths["/music/three seconds.wav"] = 3.0;
        backEnd.outcomes["/music/locked.wav"] = mci::OpenOutcome::Unreadable;
        backEnd.outcomes["/music/notes.txt"] = mci::OpenOutcome::NotAudio;
    }

    MciError Run(const std::wstring& command) {
        std::wstring reply;
        return interpreter.Execute(command, reply);
    }
    // Turns a failure into "error N" text, so a mode and an error code compare in one expectation.
    std::wstring Mode(const std::wstring& alias = L"Tune") {
        std::wstring reply;
        const MciError result = interpreter.Execute(L"status " + alias + L" mode", reply);
        return result == error::kNone ? reply : L"error " + std::to_wstring(result);
    }
    void OpenTune() { ASSERT_EQ(Run(L"open \"/music/three seconds.wav\" type waveaudio alias Tune"), error::kNone); }

    // Members are built in declaration order: the back end holds a reference to the clock, and the
    // interpreter is built on the back end, so these three must stay in this order.
    ManualClock clock;
    FakeBackEnd backEnd{clock};
    mci::CommandInterpreter interpreter{backEnd};
};

TEST_F(CommandInterpreterTest, ModeFollowsPlayPauseResumeEndOfTrackAndStop) {
    OpenTune();
    EXPECT_EQ(backEnd.lastOpenedPath, "/music/three seconds.wav");  // the quoted space survives
    EXPECT_EQ(Mode(), L"stopped");

    EXPECT_EQ(Run(L"play Tune"), error::kNone);
    EXPECT_EQ(Mode(), L"playing");
    clock.Advance(1.0);
    EXPECT_EQ(Run(L"pause Tune"), error::kNone);
    EXPECT_EQ(Mode(), L"paused");
    clock.Advance(10.0);  // paused time does not count towards the end
    EXPECT_EQ(Mode(), L"paused");
    EXPECT_EQ(Run(L"resume Tune"), error::kNone);
    EXPECT_EQ(Mode(), L"playing");
    clock.Advance(1.5);
    EXPECT_EQ(Mode(), L"playing");
    // Played time is 1.0 s before the pause plus 1.5 + 0.6 s after it, 3.1 s in all, past the 3.0
    // s length.
    clock.Advance(0.6);  // 3.1 s played: the track has ended and stays open, stopped
    EXPECT_EQ(Mode(), L"stopped");

    // Playing an ended track starts it again from its beginning.
    EXPECT_EQ(Run(L"play Tune"), error::kNone);
    clock.Advance(2.0);
    EXPECT_EQ(Mode(), L"playing");
    EXPECT_EQ(Run(L"stop Tune"), error::kNone);
    EXPECT_EQ(Mode(), L"stopped");
    EXPECT_EQ(Run(L"resume Tune"), error::kNone);  // nothing paused: stays stopped
    EXPECT_EQ(Mode(), L"stopped");

    // Keywords and aliases ignore case, as the platform's own calls do.
    EXPECT_EQ(Run(L"PLAY tune"), error::kNone);
    EXPECT_EQ(Mode(L"TUNE"), L"playing");
    EXPECT_EQ(Run(L"close Tune"), error::kNone);
    EXPECT_EQ(backEnd.openTracks, 0);
}

// Covers an alias never opened and one opened then closed, so a close must forget the alias
// entirely. Each failure also has platform error text longer than ten characters.
TEST_F(CommandInterpreterTest, EveryCommandOnAClosedAliasFails) {
    const std::wstring commands[] = {L"play Tune", L"pause Tune", L"resume Tune",
                                     L"stop Tune", L"close Tune", L"status Tune mode"};
    for (const bool openedBefore : {false, true}) {
        if (openedBefore) {
            OpenTune();
            ASSERT_EQ(Run(L"close Tune"), error::kNone);
        }
        for (const std::wstring& command : commands) {
            SCOPED_TRACE(testing::Message()
                         << "opened before: " << openedBefore << ", " << std::string(command.begin(), command.end()));
            const MciError result = Run(command);
            EXPECT_EQ(result, error::kInvalidDeviceName);
            wchar_t text[256] = {};
            EXPECT_NE(mciGetErrorStringW(result, text, 256), 0);
            EXPECT_GT(std::wstring(text).size(), 10u);
        }
    }
}

TEST_F(CommandInterpreterTest, MalformedCommandsAndBadFilesGetTheirOwnErrors) {
    OpenTune();
    struct Case {
        const wchar_t* command;
        MciError expected;
    };
    // Each case expects its own error. They cover an unterminated quote, the fixture's missing,
    // unreadable and non-audio files, an unsupported device type, and a missing type or alias. The
    // last case fails because aliases ignore case, so "tune" names the open Tune.
    const Case cases[] = {
        {L"", error::kMissingCommandString},
        {L"rewind Tune", error::kUnrecognizedCommand},
        {L"play", error::kMissingDeviceName},
        {L"play Tune wait", error::kUnrecognizedKeyword},
        {L"status Tune", error::kMissingParameter},
        {L"status Tune position", error::kUnrecognizedKeyword},
        {L"open \"/music/three seconds.wav type waveaudio alias Other", error::kNoClosingQuote},
        {L"open \"/music/missing.wav\" type waveaudio alias Other", error::kFileNotFound},
        {L"open \"/music/locked.wav\" type waveaudio alias Other", error::kFileRead},
        {L"open \"/music/notes.txt\" type waveaudio alias Other", error::kInvalidFile},
        {L"open \"/music/three seconds.wav\" type sequencer alias Other", error::kCannotLoadDriver},
        {L"open \"/music/three seconds.wav\" alias Other", error::kDeviceTypeRequired},
        {L"open \"/music/three seconds.wav\" type waveaudio", error::kNewRequiresAlias},
        {L"open \"/music/three seconds.wav\" type waveaudio alias", error::kMissingParameter},
        {L"open \"/music/three seconds.wav\" type waveaudio alias tune", error::kDuplicateAlias},
    };
    for (const Case& entry : cases) {
        const std::wstring command = entry.command;
        SCOPED_TRACE(std::string(command.begin(), command.end()));
        const MciError result = Run(command);
        EXPECT_EQ(result, entry.expected);
        EXPECT_NE(mci::ErrorText(result), nullptr);
    }
    // None of the failed opens took an alias or disturbed the open one.
    EXPECT_EQ(Mode(L"Other"), L"error " + std::to_wstring(error::kInvalidDeviceName));
    EXPECT_EQ(Mode(), L"stopped");
    // Only Tune's track is still open: none of the failing opens counted one.
    EXPECT_EQ(backEnd.openTracks, 1);
}

// "stopped" is seven characters, so with its terminator it needs a buffer of eight; a buffer of
// seven gives kParamOverflow.
TEST_F(CommandInterpreterTest, StatusReplyMustFitTheBuffer) {
    OpenTune();
    wchar_t reply[8];
    std::fill(std::begin(reply), std::end(reply), L'x');
    EXPECT_EQ(interpreter.Execute(L"status Tune mode", reply, 7), error::kParamOverflow);
    EXPECT_EQ(interpreter.Execute(L"status Tune mode", reply, 8), error::kNone);
    EXPECT_EQ(std::wstring(reply), L"stopped");
    // A null command gets the same error as an empty one.
    EXPECT_EQ(interpreter.Execute(nullptr, reply, 8), error::kMissingCommandString);
}

}  // namespace
