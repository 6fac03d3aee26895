#pragma once
// Interprets media-control command strings against a playback back end:
//   open "PATH" type waveaudio alias A | play A | pause A | resume A | stop A | close A
//   status A mode  (reply "playing", "paused" or "stopped")
// Keywords and aliases are case-insensitive; a path in double quotes may contain spaces.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "mci/playback_backend.h"

namespace mci {

using MciError = std::uint32_t;

// Error codes follow the usual media-control numbering (zero is success).
namespace error {
constexpr MciError kNone = 0;
constexpr MciError kUnrecognizedKeyword = 259;
constexpr MciError kUnrecognizedCommand = 261;
constexpr MciError kHardware = 262;
constexpr MciError kInvalidDeviceName = 263;  // alias not open
constexpr MciError kCannotLoadDriver = 266;  // device type we do not have
constexpr MciError kMissingCommandString = 267;
constexpr MciError kParamOverflow = 268;  // reply does not fit the buffer
constexpr MciError kMissingParameter = 273;
constexpr MciError kFileNotFound = 275;
constexpr MciError kDeviceTypeRequired = 287;
constexpr MciError kDuplicateAlias = 289;
constexpr MciError kMissingDeviceName = 292;
constexpr MciError kNoClosingQuote = 294;
constexpr MciError kDuplicateFlags = 295;
constexpr MciError kInvalidFile = 296;
constexpr MciError kNewRequiresAlias = 299;
constexpr MciError kFileRead = 348;
}  // namespace error

// The text of an error code, or nullptr for a code this layer never returns.
const wchar_t* ErrorText(MciError code);

class CommandInterpreter {
public:
    explicit CommandInterpreter(PlaybackBackEnd& backEnd) : backEnd_(backEnd) {}
    ~CommandInterpreter();
    CommandInterpreter(const CommandInterpreter&) = delete;
    CommandInterpreter& operator=(const CommandInterpreter&) = delete;

    // Runs one command; reply receives the answer of a status query (else stays empty).
    MciError Execute(std::wstring_view command, std::wstring& reply);

    // The buffer form of the platform call: a null command is an error, the reply (if any) is
    // copied NUL-terminated into replyBuffer when it fits replyLength characters.
    MciError Execute(const wchar_t* command, wchar_t* replyBuffer, unsigned replyLength);

private:
    enum class Mode { Stopped, Playing, Paused };
    struct Device {
        TrackId track = 0;
        Mode mode = Mode::Stopped;
    };

    // Case-insensitive order of aliases, which finds one without a lowered copy of the name.
    struct AliasLess {
        using is_transparent = void;
        bool operator()(std::wstring_view lhs, std::wstring_view rhs) const;
    };

    // Execute's work; the reply views a constant text.
    MciError Run(std::wstring_view command, std::wstring_view& reply);
    MciError Open(std::wstring_view path, const std::wstring_view* type, const std::wstring_view* alias);
    MciError Play(Device& device);
    // A track that played to its end reads as stopped from then on.
    void RefreshMode(Device& device);

    PlaybackBackEnd& backEnd_;
    std::map<std::wstring, Device, AliasLess> devices_;  // by lower-case alias
    // The words of the command being run, kept between commands so that the status query a
    // game asks every frame allocates nothing.
    std::vector<std::wstring_view> tokens_;
};

}  // namespace mci
