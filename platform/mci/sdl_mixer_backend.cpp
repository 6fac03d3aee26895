#include "mci/sdl_mixer_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "file_read.h"
#include "mci/wave_format.h"

namespace mci {
namespace {

// The mixer's only channel we use: effects replace each other on it.
constexpr int kEffectChannel = 0;

bool OpenMixerOnCurrentDriver() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // A driver that lists no output device is not asked to open one: opening would fail all the
    // same, and some sound libraries (ALSA) write their own complaints to standard error first,
    // in the middle of the game's console. A driver that cannot list its devices (-1) is tried.
    if (SDL_GetNumAudioDevices(0) != 0 && Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
        return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

// The file's bytes as a wave the mixer can decode safely, or nothing. The mixer gets these
// checked bytes, never the file itself, which could change in between.
std::optional<std::vector<unsigned char>> PlayableWaveOf(const std::string& file) {
    std::optional<std::vector<unsigned char>> wave =
        PlayableWave(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    // The mixer reads memory through an int length.
    if (wave && wave->size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    return wave;
}

}  // namespace

SdlMixerBackEnd::~SdlMixerBackEnd() {
    // If the program has already shut SDL down, the mixer calls below find no device and only
    // free their memory.
    for (auto& [id, track] : tracks_) Mix_FreeMusic(track.music);
    tracks_.clear();
    if (effect_ != nullptr) Mix_FreeChunk(effect_);
    effect_ = nullptr;
    if (deviceState_ == DeviceState::Open) {
        Mix_CloseAudio();
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SdlMixerBackEnd::EnsureAudioOpen() {
    if (deviceState_ != DeviceState::NotTried) return deviceState_ == DeviceState::Open;
    deviceState_ = DeviceState::Unavailable;
    if (OpenMixerOnCurrentDriver()) {
        deviceState_ = DeviceState::Open;
        return true;
    }
    // A machine without a sound card (a build server, a headless box) still runs the game:
    // the dummy driver consumes the audio in real time, so tracks end when they should.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (OpenMixerOnCurrentDriver()) {
        deviceState_ = DeviceState::Open;
        return true;
    }
    // Every open now fails with the media-control layer's hardware error.
    return false;
}

OpenOutcome SdlMixerBackEnd::OpenTrack(const std::string& path, TrackId& track) {
    // One read tells a missing file from one that cannot be read: a folder or a pipe of that
    // name is as unreadable as a file the process may not read.
    std::string file;
    const int readError = ReadWholeFile(path, file).error;
    if (readError == ENOENT || readError == ENOTDIR) return OpenOutcome::FileNotFound;
    if (readError != 0) return OpenOutcome::Unreadable;
    if (!EnsureAudioOpen()) return OpenOutcome::DeviceUnavailable;
    // Only wave audio, whatever else the mixer could decode: this is the waveaudio device.
    std::optional<std::vector<unsigned char>> wave = PlayableWaveOf(file);
    if (!wave) return OpenOutcome::NotAudio;
    Track opened;
    opened.bytes = std::move(*wave);
    SDL_RWops* source = SDL_RWFromConstMem(opened.bytes.data(), static_cast<int>(opened.bytes.size()));
    if (source == nullptr) return OpenOutcome::NotAudio;
    opened.music = Mix_LoadMUSType_RW(source, MUS_WAV, 1);
    if (opened.music == nullptr) return OpenOutcome::NotAudio;
    track = nextTrack_++;
    tracks_.emplace(track, std::move(opened));
    return OpenOutcome::Opened;
}

bool SdlMixerBackEnd::StartTrack(TrackId track) {
    const auto found = tracks_.find(track);
    if (found == tracks_.end()) return false;
    if (Mix_PlayMusic(found->second.music, 0) != 0) return false;
    soundingTrack_ = track;
    return true;
}

void SdlMixerBackEnd::PauseTrack(TrackId track) {
    if (track == soundingTrack_) Mix_PauseMusic();
}

void SdlMixerBackEnd::ResumeTrack(TrackId track) {
    if (track == soundingTrack_) Mix_ResumeMusic();
}

void SdlMixerBackEnd::StopTrack(TrackId track) {
    if (track != soundingTrack_) return;
    Mix_HaltMusic();
    soundingTrack_ = 0;
}

void SdlMixerBackEnd::CloseTrack(TrackId track) {
    const auto found = tracks_.find(track);
    if (found == tracks_.end()) return;
    if (track == soundingTrack_) soundingTrack_ = 0;
    Mix_FreeMusic(found->second.music);  // halts it first if it is still on the music stream
    tracks_.erase(found);
}

bool SdlMixerBackEnd::TrackHasEnded(TrackId track) {
    // Mix_PlayingMusic stays true while paused; the interpreter asks only about playing tracks.
    return track != soundingTrack_ || Mix_PlayingMusic() == 0;
}

bool SdlMixerBackEnd::PlayEffect(const std::string& path) {
    if (!EnsureAudioOpen()) return false;
    // The effect still sounding stops whether or not the new file plays.
    if (effect_ != nullptr) {
        Mix_HaltChannel(kEffectChannel);
        Mix_FreeChunk(effect_);
        effect_ = nullptr;
    }
    std::string file;
    if (ReadWholeFile(path, file).error != 0) return false;
    const std::optional<std::vector<unsigned char>> wave = PlayableWaveOf(file);
    if (!wave) return false;
    // The mixer decodes an effect whole while loading it, so the bytes can go afterwards.
    SDL_RWops* source = SDL_RWFromConstMem(wave->data(), static_cast<int>(wave->size()));
    if (source == nullptr) return false;
    effect_ = Mix_LoadWAV_RW(source, 1);
    if (effect_ == nullptr) return false;
    if (Mix_PlayChannel(kEffectChannel, effect_, 0) < 0) {
        Mix_FreeChunk(effect_);
        effect_ = nullptr;
        return false;
    }
    return true;
}

}  // namespace mci
