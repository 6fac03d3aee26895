/*
 * Runs media-control command strings against a playback back end and keeps a map from each open
 * alias to its back-end track and play mode. Both Execute forms call Run, which splits the command
 * into views held in the reused tokens_ vector, then sends "open" to Open and every other verb to
 * the device found under its alias. Before it acts on a device, Run asks the back end whether a
 * playing track has ended, so the stored mode never reports "playing" for a finished sound.
 * Results are numeric error codes, and ErrorText gives their messages. The destructor stops and
 * closes every track that is still open.
 */
#include "mci/command_interpreter.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "mci/wide_text.h"

namespace mci {
namespace {

// Only ASCII A to Z are folded, so any other character compares exactly as written.
wchar_t LowerAscii(wchar_t character) {
    return character >= L'A' && character <= L'Z' ? character - L'A' + L'a' : character;
}

std::wstring Lowered(std::wstring_view text) {
    std::wstring lowered(text);
    for (wchar_t& character : lowered) character = LowerAscii(character);
    return lowered;
}

// Compares without a lowered copy: the music's status is asked every frame.
bool SameWord(std::wstring_view text, std::wstring_view lowerCaseWord) {
    // lowerCaseWord must already be lower case: "PLAY" matches "play", while "plays" fails on its
    // length before any character is compared.
    if (text.size() != lowerCaseWord.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (LowerAscii(text[index]) != lowerCaseWord[index]) return false;
    }
    return true;
}

bool IsBlank(wchar_t character) {
    return character == L' ' || character == L'\t' || character == L'\r' || character == L'\n';
}

// Splits at blanks; a word that starts with a double quote runs to the next double quote
// (without the quotes), so quoted paths keep their spaces. The tokens view the command.
MciError Tokenize(std::wstring_view command, std::vector<std::wstring_view>& tokens) {
    // For example, open "C:\My Music\a.wav" alias bg yields open, C:\My Music\a.wav, alias and bg.
    // A quote only counts at the start of a word, "" yields an empty token, and an unclosed quote
    // returns an error with the earlier tokens already pushed.
    std::size_t index = 0;
    while (index < command.size()) {
        if (IsBlank(command[index])) {
            ++index;
            continue;
        }
        if (command[index] == L'"') {
            const std::size_t closing = command.find(L'"', index + 1);
            if (closing == std::wstring_view::npos) return error::kNoClosingQuote;
            tokens.push_back(command.substr(index + 1, closing - index - 1));
            index = closing + 1;
            continue;
        }
        std::size_t end = index;
        while (end < command.size() && !IsBlank(command[end])) ++end;
        tokens.push_back(command.substr(index, end - index));
        index = end;
    }
    return error::kNone;
}

// The return after the switch covers values outside the enumerators.
MciError ErrorForOpenOutcome(OpenOutcome outcome) {
    switch (outcome) {
        case OpenOutcome::Opened: return error::kNone;
        case OpenOutcome::FileNotFound: return error::kFileNotFound;
        case OpenOutcome::Unreadable: return error::kFileRead;
        case OpenOutcome::NotAudio: return error::kInvalidFile;
        case OpenOutcome::DeviceUnavailable: return error::kHardware;
    }
    return error::kHardware;
}

}  // namespace

// Each code in the error namespace has a message, and any other number maps to nullptr.
const wchar_t* ErrorText(MciError code) {
    switch (code) {
        case error::kNone: return L"The command completed successfully.";
        case error::kUnrecognizedKeyword: return L"The command contains a keyword this device does not support.";
        case error::kUnrecognizedCommand: return L"The command is not a known media-control command.";
        case error::kHardware: return L"The audio device could not play the file.";
        case error::kInvalidDeviceName: return L"The alias is not open, or is not known to the media-control layer.";
        case error::kCannotLoadDriver: return L"The device type is not available; only waveaudio is supported.";
        case error::kMissingCommandString: return L"No command was given.";
        case error::kParamOverflow: return L"The reply does not fit the buffer given for it.";
        case error::kMissingParameter: return L"The command is missing a required parameter.";
        case error::kFileNotFound: return L"The file cannot be found. Check the path and file name.";
        case error::kDeviceTypeRequired: return L"The open command needs a device type (type waveaudio).";
        case error::kDuplicateAlias: return L"The alias is already in use by an open device.";
        case error::kMissingDeviceName: return L"The command names no device alias.";
        case error::kNoClosingQuote: return L"A quoted parameter has no closing double quote.";
        case error::kDuplicateFlags: return L"A keyword appears more than once in the command.";
        case error::kInvalidFile: return L"The file is not wave audio this device can play.";
        case error::kNewRequiresAlias: return L"The open command needs an alias (alias NAME).";
        case error::kFileRead: return L"The file cannot be read.";
        default: return nullptr;
    }
}

// Mirrors the close command for each alias that is still open, so the back end keeps no track
// after the interpreter is gone.
CommandInterpreter::~CommandInterpreter() {
    for (auto& [alias, device] : devices_) {
        if (device.mode != Mode::Stopped) backEnd_.StopTrack(device.track);
        backEnd_.CloseTrack(device.track);
    }
}

// Compares ASCII case-insensitively, and when one alias is a prefix of the other the shorter sorts
// first, as "Bg" before "bgm". is_transparent lets devices_.find take a string_view of the token.
bool CommandInterpreter::AliasLess::operator()(std::wstring_view lhs, std::wstring_view rhs) const {
    const std::size_t common = std::min(lhs.size(), rhs.size());
    for (std::size_t index = 0; index < common; ++index) {
        const wchar_t left = LowerAscii(lhs[index]);
        const wchar_t right = LowerAscii(rhs[index]);
        if (left != right) return left < right;
    }
    return lhs.size() < rhs.size();
}

MciError CommandInterpreter::Execute(const wchar_t* command, wchar_t* replyBuffer, unsigned replyLength) {
    if (command == nullptr) return error::kMissingCommandString;
    std::wstring_view reply;
    const MciError result = Run(std::wstring_view(command), reply);
    // On an error, or when there is no buffer or its length is zero, the buffer is left untouched.
    // A null buffer with success simply discards the reply.
    if (result != error::kNone || replyBuffer == nullptr || replyLength == 0) return result;
    // The terminator needs a place too: "playing" has 7 characters and needs a replyLength of at
    // least 8.
    if (reply.size() + 1 > replyLength) return error::kParamOverflow;
    reply.copy(replyBuffer, reply.size());
    replyBuffer[reply.size()] = L'\0';
    return error::kNone;
}

MciError CommandInterpreter::Execute(std::wstring_view command, std::wstring& reply) {
    std::wstring_view replyText;
    const MciError result = Run(command, replyText);
    reply.assign(replyText);
    return result;
}

// The views in tokens_ point into command and are only read during this call; the next call clears
// them first.
MciError CommandInterpreter::Run(std::wstring_view command, std::wstring_view& reply) {
    reply = {};
    tokens_.clear();
    if (const MciError tokenError = Tokenize(command, tokens_); tokenError != error::kNone) { return tokenError; }
    const std::vector<std::wstring_view>& tokens = tokens_;
    if (tokens.empty()) return error::kMissingCommandString;

    const std::wstring_view verb = tokens[0];
    if (SameWord(verb, L"open")) {
        // A bare "open" has no path.
        if (tokens.size() < 2) return error::kMissingParameter;
        std::optional<std::wstring_view> type;
        std::optional<std::wstring_view> alias;
        // Keywords come in pairs after the path and in any order. A trailing keyword with no value
        // returns kMissingParameter, and a keyword given twice returns kDuplicateFlags.
        for (std::size_t index = 2; index < tokens.size(); index += 2) {
            const std::wstring_view keyword = tokens[index];
            std::optional<std::wstring_view>* slot = SameWord(keyword, L"type")    ? &type
                                                     : SameWord(keyword, L"alias") ? &alias
                                                                                   : nullptr;
            if (slot == nullptr) return error::kUnrecognizedKeyword;
            if (slot->has_value()) return error::kDuplicateFlags;
            if (index + 1 >= tokens.size()) return error::kMissingParameter;
            *slot = tokens[index + 1];
        }
        // Each keyword that was not given is passed to Open as a null pointer.
        return Open(tokens[1], type ? &*type : nullptr, alias ? &*alias : nullptr);
    }

    const bool knownVerb = SameWord(verb, L"play") || SameWord(verb, L"pause") || SameWord(verb, L"resume") ||
                           SameWord(verb, L"stop") || SameWord(verb, L"close") || SameWord(verb, L"status");
    if (!knownVerb) return error::kUnrecognizedCommand;
    if (tokens.size() < 2) return error::kMissingDeviceName;
    // The lookup is case-insensitive through AliasLess, so "BG" finds the device opened as "bg".
    const auto found = devices_.find(tokens[1]);
    if (found == devices_.end()) return error::kInvalidDeviceName;
    Device& device = found->second;

    if (SameWord(verb, L"status")) {
        if (tokens.size() < 3) return error::kMissingParameter;
        // "status bg" alone returns kMissingParameter, while "status bg position" or any extra
        // word returns kUnrecognizedKeyword.
        if (tokens.size() > 3 || !SameWord(tokens[2], L"mode")) return error::kUnrecognizedKeyword;
        RefreshMode(device);
        // The reply views a string literal, which stays valid after Run returns, so Execute can
        // copy it.
        reply = device.mode == Mode::Playing ? L"playing" : device.mode == Mode::Paused ? L"paused" : L"stopped";
        return error::kNone;
    }
    // No options (ranges, wait, repeat, notify) are supported on the other commands.
    if (tokens.size() > 2) return error::kUnrecognizedKeyword;

    // Refreshing first means that "play" on a track that has ended starts it again rather than
    // doing nothing.
    RefreshMode(device);
    if (SameWord(verb, L"play")) return Play(device);
    if (SameWord(verb, L"pause")) {
        // Pausing a device that is stopped or already paused changes nothing and still succeeds.
        if (device.mode == Mode::Playing) {
            backEnd_.PauseTrack(device.track);
            device.mode = Mode::Paused;
        }
    } else if (SameWord(verb, L"resume")) {
        if (device.mode == Mode::Paused) {
            backEnd_.ResumeTrack(device.track);
            device.mode = Mode::Playing;
        }
    } else if (SameWord(verb, L"stop")) {
        // The back end is only told to stop a track that is playing or paused.
        if (device.mode != Mode::Stopped) backEnd_.StopTrack(device.track);
        device.mode = Mode::Stopped;
    } else {  // close
        if (device.mode != Mode::Stopped) backEnd_.StopTrack(device.track);
        backEnd_.CloseTrack(device.track);
        // found is no longer valid after the erase, and nothing uses it afterward.
        devices_.erase(found);
    }
    return error::kNone;
}

MciError CommandInterpreter::Open(std::wstring_view path, const std::wstring_view* type,
                                  const std::wstring_view* alias) {
    // The order of the checks decides which error is reported: a missing type wins over a missing
    // alias.
    if (type == nullptr) return error::kDeviceTypeRequired;
    if (!SameWord(*type, L"waveaudio")) return error::kCannotLoadDriver;
    if (alias == nullptr) return error::kNewRequiresAlias;
    // The key is stored lowered, while lookups use AliasLess, so two aliases that differ only in
    // case collide here.
    std::wstring key = Lowered(*alias);
    if (devices_.count(key) != 0) return error::kDuplicateAlias;

    // A path with characters no file name can hold names no file.
    const std::optional<std::string> utf8Path = WideToUtf8(path);
    if (!utf8Path) return error::kFileNotFound;
    Device device;
    // OpenTrack fills device.track. When it fails, nothing is inserted and the alias stays free.
    const OpenOutcome outcome = backEnd_.OpenTrack(*utf8Path, device.track);
    if (outcome != OpenOutcome::Opened) return ErrorForOpenOutcome(outcome);
    devices_.emplace(std::move(key), device);
    return error::kNone;
}

MciError CommandInterpreter::Play(Device& device) {
    if (device.mode == Mode::Playing) return error::kNone;
    // A paused track resumes from where it stopped instead of starting again.
    if (device.mode == Mode::Paused) {
        backEnd_.ResumeTrack(device.track);
    } else if (!backEnd_.StartTrack(device.track)) {
        return error::kHardware;
    }
    device.mode = Mode::Playing;
    return error::kNone;
}

void CommandInterpreter::RefreshMode(Device& device) {
    // Only a playing track is checked, so a paused track is never marked as stopped here.
    if (device.mode == Mode::Playing && backEnd_.TrackHasEnded(device.track)) { device.mode = Mode::Stopped; }
}

}  // namespace mci
