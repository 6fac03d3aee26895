#include "audio/sound_effect_player.h"

#include <exception>
#include <iostream>

#include "audio/audio_path.h"
#include "mci/media_control.h"

namespace {
constexpr std::uint32_t kEffectFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
}

void SoundEffectPlayer::Play(const std::string& path) const {
    try {
        const ResolvedAudioPath resolved = ResolveAudioPath(path);
        if (!resolved.exists) {
            std::cout << "[SFX] File not found: " << resolved.absolutePath << std::endl;
            return;
        }
        const std::wstring widePath = resolved.wideAbsolutePath;
        PlaySoundW(widePath.c_str(), nullptr, kEffectFlags);
    } catch (const std::exception&) {
        // A name that cannot be widened, resolved or tested still gets its chance as the bytes
        // the caller gave; an effect is not worth a console line.
        PlaySoundA(path.c_str(), nullptr, kEffectFlags);
    }
}
