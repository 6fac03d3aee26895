#pragma once
// Our stand-in for the Windows multimedia calls the audio players use: media-control command
// strings for music, the system sound call for effects, and Sleep. Text is wide (UTF-32
// here); paths reach the file system as UTF-8. Music and effects play through SDL2_mixer.

#include <cstdint>

using MCIERROR = std::uint32_t;

constexpr std::uint32_t SND_SYNC = 0x00000000;
constexpr std::uint32_t SND_ASYNC = 0x00000001;
constexpr std::uint32_t SND_NODEFAULT = 0x00000002;
constexpr std::uint32_t SND_FILENAME = 0x00020000;

// Runs one command string. returnString (may be null) receives a status reply when it fits
// returnLength wide characters including the NUL. callbackWindow is not supported: pass null.
// Zero for success, else an error code for mciGetErrorStringW.
MCIERROR mciSendStringW(const wchar_t* command, wchar_t* returnString, unsigned returnLength, void* callbackWindow);

// Copies the text of an error code, NUL-terminated and cut to fit, into buffer. Non-zero when
// the code is known.
int mciGetErrorStringW(MCIERROR error, wchar_t* buffer, unsigned length);

// Plays a wave file (SND_FILENAME required) in the background and returns at once; a new call
// cuts off the effect still sounding. A file that cannot be played sounds nothing: no default
// sound is ever played. module is unused. Non-zero when playback started.
int PlaySoundW(const wchar_t* path, void* module, std::uint32_t flags);
// The same with the path as narrow (UTF-8) bytes, used as they are.
int PlaySoundA(const char* path, void* module, std::uint32_t flags);

void Sleep(std::uint32_t milliseconds);
