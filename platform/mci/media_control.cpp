#include "mci/media_control.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "mci/command_interpreter.h"
#include "mci/sdl_mixer_backend.h"
#include "mci/wide_text.h"

namespace {

// The process's one audio device and the aliases open on it. Built on the first call, so a
// program that never plays sound never opens audio; torn down after main returns.
struct MediaControl {
    std::mutex mutex;
    mci::SdlMixerBackEnd backEnd;
    mci::CommandInterpreter interpreter{backEnd};
};

MediaControl& TheMediaControl() {
    static MediaControl mediaControl;
    return mediaControl;
}

int PlayEffectFile(const std::string& utf8Path, std::uint32_t flags) {
    // Playback always runs in the background; only file names are supported as sources.
    if ((flags & SND_FILENAME) == 0) return 0;
    MediaControl& mediaControl = TheMediaControl();
    std::lock_guard<std::mutex> lock(mediaControl.mutex);
    return mediaControl.backEnd.PlayEffect(utf8Path) ? 1 : 0;
}

}  // namespace

MCIERROR mciSendStringW(const wchar_t* command, wchar_t* returnString, unsigned returnLength,
                        void* /*callbackWindow*/) {
    MediaControl& mediaControl = TheMediaControl();
    std::lock_guard<std::mutex> lock(mediaControl.mutex);
    return mediaControl.interpreter.Execute(command, returnString, returnLength);
}

int mciGetErrorStringW(MCIERROR error, wchar_t* buffer, unsigned length) {
    const wchar_t* text = mci::ErrorText(error);
    if (buffer == nullptr || length == 0) return 0;
    const std::wstring_view message = text != nullptr ? text : L"Unknown media-control error.";
    const std::size_t copied = std::min<std::size_t>(message.size(), length - 1);
    message.copy(buffer, copied);
    buffer[copied] = L'\0';
    return text != nullptr ? 1 : 0;
}

int PlaySoundW(const wchar_t* path, void* /*module*/, std::uint32_t flags) {
    if (path == nullptr) return 0;
    const std::optional<std::string> utf8Path = mci::WideToUtf8(path);
    if (!utf8Path) return 0;
    return PlayEffectFile(*utf8Path, flags);
}

int PlaySoundA(const char* path, void* /*module*/, std::uint32_t flags) {
    if (path == nullptr) return 0;
    return PlayEffectFile(path, flags);
}

void Sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
