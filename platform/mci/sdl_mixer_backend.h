#pragma once
// Plays the media-control tracks and the sound effects through SDL2_mixer: music on the
// mixer's music stream (once, no loop), effects on one dedicated channel so a new effect
// cuts off the one before. The audio device opens on first use; where no sound device
// exists it falls back to SDL's dummy driver, so the game runs silently instead of failing.

#include <map>
#include <string>
#include <vector>

#include "mci/playback_backend.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace mci {

class SdlMixerBackEnd final : public PlaybackBackEnd {
public:
    SdlMixerBackEnd() = default;
    ~SdlMixerBackEnd() override;
    SdlMixerBackEnd(const SdlMixerBackEnd&) = delete;
    SdlMixerBackEnd& operator=(const SdlMixerBackEnd&) = delete;

    OpenOutcome OpenTrack(const std::string& path, TrackId& track) override;
    bool StartTrack(TrackId track) override;
    void PauseTrack(TrackId track) override;
    void ResumeTrack(TrackId track) override;
    void StopTrack(TrackId track) override;
    void CloseTrack(TrackId track) override;
    bool TrackHasEnded(TrackId track) override;
    bool PlayEffect(const std::string& path) override;

private:
    enum class DeviceState { NotTried, Open, Unavailable };
    bool EnsureAudioOpen();

    DeviceState deviceState_ = DeviceState::NotTried;
    // The mixer streams a track from its bytes while it plays, so they live as long as it does.
    struct Track {
        _Mix_Music* music = nullptr;
        std::vector<unsigned char> bytes;
    };

    std::map<TrackId, Track> tracks_;
    TrackId nextTrack_ = 1;
    TrackId soundingTrack_ = 0;  // the track last started on the music stream, 0 for none
    Mix_Chunk* effect_ = nullptr;
};

}  // namespace mci
