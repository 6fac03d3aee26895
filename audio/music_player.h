#pragma once
// One music track at a time, through media-control command strings under one fixed alias.
// Whether a track plays is asked of the media-control layer each time, and a track plays once;
// callers that want continuous music poll IsPlaying every frame and call Play again when it is
// false. The one thing remembered, by all players together, is a track that could not be
// played (see Play).

#include <cstdint>
#include <string>

// The media-control alias under which the one music file is open.
extern const std::wstring musicAlias;

struct MusicPlayer {
    std::int32_t volume = 100;  // not read: playback uses the system volume
    std::string menuMusic = "../Audio Files/Music/MENU.wav";
    std::string pulseMusic = "../Audio Files/Music/PULSE.wav";
    std::string driftMusic = "../Audio Files/Music/DRIFT.wav";

    // Replaces whatever track is open by the file at path (relative to the working folder) and
    // starts it from its beginning. A missing file prints "[Music] File not found: " and leaves
    // the open track as it is. A track that cannot be played is reported once: asking for it
    // again does nothing until another track has been asked for or the music stopped.
    void Play(const std::string& path) const;
    // True exactly while the open track plays (not paused, not at its end). Prints nothing.
    bool IsPlaying() const;
    void Pause() const;
    void Resume() const;
    // Stops and closes the track; afterwards none is open, and any track may be tried again.
    void Stop() const;
};
