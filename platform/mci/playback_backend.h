#pragma once
// What the media-control interpreter and the sound call need from an audio device. The
// interpreter owns the device states and aliases; a back end only loads and plays. The
// game's back end is SDL2_mixer; tests drive the interpreter with a fake.

#include <cstdint>
#include <string>

namespace mci {

using TrackId = std::uint32_t;

enum class OpenOutcome {
    Opened,
    FileNotFound,
    Unreadable,  // exists, but the process may not read it
    NotAudio,  // readable, but no wave audio the device can play
    DeviceUnavailable,  // no audio output could be opened at all
};

class PlaybackBackEnd {
public:
    virtual ~PlaybackBackEnd() = default;

    // Loads a music file (UTF-8 path); on success fills track with a new identifier.
    virtual OpenOutcome OpenTrack(const std::string& path, TrackId& track) = 0;
    // Starts the track from its beginning and plays it once. False when playback cannot start.
    virtual bool StartTrack(TrackId track) = 0;
    virtual void PauseTrack(TrackId track) = 0;
    virtual void ResumeTrack(TrackId track) = 0;
    // Halts the track; a later StartTrack begins again from the start.
    virtual void StopTrack(TrackId track) = 0;
    virtual void CloseTrack(TrackId track) = 0;
    // True once a started track is no longer sounding by itself: it reached its end, or
    // another track took the output. Only asked while the interpreter believes it plays.
    virtual bool TrackHasEnded(TrackId track) = 0;

    // Fire-and-forget effect (UTF-8 path): cuts off the effect still sounding, then starts this
    // one in the background. False when the file cannot be played; nothing sounds then.
    virtual bool PlayEffect(const std::string& path) = 0;
};

}  // namespace mci
