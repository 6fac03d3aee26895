#include "audio/music_player.h"

#include <cwchar>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "audio/audio_path.h"
#include "audio/mci_command.h"
#include "mci/media_control.h"

const std::wstring musicAlias = L"KJX_MUSIC_ALIAS";

namespace {

// The screens ask for their track again on every frame it is not playing, so a track that
// cannot be played would report its failure some sixty times a second. The one that failed
// last is remembered and not tried again until the music changes: another track is asked for,
// or the music is stopped. Every player works the one alias, so they share this.
std::optional<std::string> unplayableTrack;

// Replaces whatever track is open by the file and starts it; false when it did not start, with
// the reason on the console.
bool StartTrack(const std::string& path) {
    try {
        const ResolvedAudioPath resolved = ResolveAudioPath(path);
        if (!resolved.exists) {
            std::cout << "[Music] File not found: " << resolved.absolutePath << std::endl;
            return false;
        }
        // Command strings cannot escape a double quote, and on this system a file name may hold
        // one: it would end the quoted path early and let the rest of the name read as options.
        if (resolved.wideAbsolutePath.find(L'"') != std::wstring::npos) {
            throw std::invalid_argument("a music path containing '\"' cannot be opened: " + resolved.absolutePath);
        }
        // Nothing is open at the first play of a run, so these two report errors then; the open
        // goes ahead regardless.
        SendMciCommand(L"stop " + musicAlias);
        SendMciCommand(L"close " + musicAlias);
        const std::wstring open = L"open \"" + resolved.wideAbsolutePath + L"\" type waveaudio alias " + musicAlias;
        return SendMciCommand(open) && SendMciCommand(L"play " + musicAlias);
    } catch (const std::exception& exception) {
        std::cout << "[Music] Exception: " << exception.what() << std::endl;
        return false;
    }
}

}  // namespace

void MusicPlayer::Play(const std::string& path) const {
    if (unplayableTrack == path) return;
    if (StartTrack(path)) {
        unplayableTrack.reset();
    } else {
        unplayableTrack = path;
    }
}

bool MusicPlayer::IsPlaying() const {
    constexpr unsigned kReplyLength = 128;
    wchar_t reply[kReplyLength] = {};
    // Asked every frame of a game: the command is put together once.
    static const std::wstring status = L"status " + musicAlias + L" mode";
    if (mciSendStringW(status.c_str(), reply, kReplyLength, nullptr) != 0) return false;
    return std::wcscmp(reply, L"playing") == 0;
}

void MusicPlayer::Pause() const { SendMciCommand(L"pause " + musicAlias); }

void MusicPlayer::Resume() const { SendMciCommand(L"resume " + musicAlias); }

void MusicPlayer::Stop() const {
    unplayableTrack.reset();
    SendMciCommand(L"stop " + musicAlias);
    SendMciCommand(L"close " + musicAlias);
}
