#include "app/game_config.h"

#include "platform/file_read.h"
#include "app/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

#include "app/clamp_to_int32.h"

namespace ini {
namespace {

constexpr const char* kTrimmedCharacters = " \t\n\r\f\v";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(kTrimmedCharacters);
    if (first == std::string::npos) return std::string();
    const std::size_t last = text.find_last_not_of(kTrimmedCharacters);
    return text.substr(first, last - first + 1);
}

// Converts the whole text in the given base; false when characters are left over.
bool ConvertWhole(const std::string& text, int base, int32_t& result) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, base);
    if (end != begin + text.size()) return false;
    // strtoll saturates at its own limits (ERANGE); those are beyond int32 anyway.
    result = ClampToInt32(value);
    return true;
}

std::logic_error ParseError(int lineNumber, const std::string& what) {
    return std::logic_error("l." + std::to_string(lineNumber) + ": ini parsing failed, " + what);
}

}  // namespace

int32_t ParseIniInt(const std::string& text) {
    int32_t result = 0;
    if (ConvertWhole(text, 10, result)) return result;
    if (ConvertWhole(text, 16, result)) return result;
    throw std::invalid_argument("field is not an int");
}

std::string WithOrigin(const std::string& origin, const std::string& what) {
    return origin.empty() ? what : origin + ": " + what;
}

namespace {

// '<origin> = "<text>": <what>', the message of a field whose text does not convert or whose
// value the game cannot use.
std::string ConversionError(const IniField& field, const std::string& what) {
    const std::string valueShown = field.origin().empty() ? "\"" + field.text() + "\"" : " = \"" + field.text() + "\"";
    return field.origin() + valueShown + ": " + what;
}

}  // namespace

int32_t ParseIniInt(const IniField& field) {
    try {
        return ParseIniInt(field.text());
    } catch (const std::invalid_argument& error) { throw std::invalid_argument(ConversionError(field, error.what())); }
}

int32_t ParseIniIntInRange(const IniField& field, int32_t minimum, int32_t maximum) {
    const int32_t value = ParseIniInt(field);
    if (value < minimum || value > maximum) {
        throw std::out_of_range(
            ConversionError(field, "must be between " + std::to_string(minimum) + " and " + std::to_string(maximum)));
    }
    return value;
}

float ParseIniFloat(const IniField& field) {
    try {
        return std::stof(field.text());
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument(ConversionError(field, "field is not a number"));
    } catch (const std::out_of_range&) { throw std::out_of_range(ConversionError(field, "number out of range")); }
}

void FormatIniInt(IniField& field, int32_t value) { field = std::to_string(value); }

void StripIniComment(const std::string& prefix, char escapeChar, std::string& line, std::size_t start) {
    if (prefix.empty()) return;
    std::size_t position = line.find(prefix, start);
    while (position != std::string::npos) {
        if (position > 0 && line[position - 1] == escapeChar) {
            line.erase(position - 1, 1);
            position = line.find(prefix, position - 1 + prefix.size());
            continue;
        }
        line.erase(position);
        return;
    }
}

template <typename Comparator>
void IniFileBase<Comparator>::ParseIniStream(std::istream& stream) {
    this->clear();
    int lineNumber = 0;
    Section* currentSection = nullptr;
    std::string line;
    while (std::getline(stream, line)) {
        // Some editors begin a UTF-8 file with a byte-order mark; it is no part of the first
        // line. Anywhere else those bytes are text like any other.
        if (lineNumber == 0 && line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
            line.erase(0, kByteOrderMark.size());
        }
        for (const std::string& prefix : commentPrefixes) StripIniComment(prefix, escapeChar, line, 0);
        line = Trim(line);
        ++lineNumber;
        if (line.empty()) continue;

        if (line[0] == '[') {
            const std::size_t closing = line.find(']');
            if (closing == std::string::npos) throw ParseError(lineNumber, "section not closed");
            if (closing == 1) throw ParseError(lineNumber, "section is empty");
            const std::string name = line.substr(1, closing - 1);
            currentSection = &(*this)[name];
            currentSection->origin = WithOrigin(sourceName, "[" + name + "]");
            continue;
        }

        if (currentSection == nullptr) throw ParseError(lineNumber, "field has no section");
        const std::size_t separator = line.find(fieldSeparator);
        if (separator == std::string::npos) {
            throw ParseError(lineNumber, std::string("no '") + fieldSeparator + "' found");
        }
        const std::string key = Trim(line.substr(0, separator));
        IniField& field = (*currentSection)[key];
        field = Trim(line.substr(separator + 1));
        field.setOrigin(currentSection->origin + " " + key);
    }
}

template <typename Comparator>
std::string IniFileBase<Comparator>::EscapeIniText(const std::string& text) const {
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        bool matched = false;
        for (const std::string& prefix : commentPrefixes) {
            if (!prefix.empty() && text.compare(position, prefix.size(), prefix) == 0) {
                escaped += escapeChar;
                escaped += prefix;
                position += prefix.size();
                matched = true;
                break;
            }
        }
        if (!matched) escaped += text[position++];
    }
    return escaped;
}

template <typename Comparator>
void IniFileBase<Comparator>::WriteIniStream(std::ostream& stream) const {
    for (const auto& [sectionName, section] : *this) {
        stream << '[' << EscapeIniText(sectionName) << ']' << '\n';
        for (const auto& [key, field] : section) {
            stream << EscapeIniText(key) << fieldSeparator << EscapeIniText(field.text()) << '\n';
        }
    }
}

template <typename Comparator>
void IniFileBase<Comparator>::LoadIniFile(const std::string& fileName) {
    sourceName = fileName;
    std::ifstream file(fileName);
    if (!file.is_open()) {
        this->clear();
        return;
    }
    ParseIniStream(file);
}

template class IniFileBase<std::less<std::string>>;

}  // namespace ini

std::optional<std::string> ChooseConfigFile(const std::string& defaultsPath, const std::string& savedPath) {
    namespace fs = std::filesystem;
    if (!fs::exists(defaultsPath)) return std::nullopt;
    // A saved file whose kind cannot even be learnt (a link loop) is one that cannot be used:
    // it is chosen, so that its read fails with the reason and the way out of it.
    std::error_code unknowable;
    if (!fs::exists(savedPath, unknowable)) return unknowable ? savedPath : defaultsPath;
    const fs::file_time_type defaultsTime = fs::last_write_time(defaultsPath);
    const fs::file_time_type savedTime = fs::last_write_time(savedPath);
    // A saved file of the same age counts as the newer one: it was written from the defaults.
    return savedTime < defaultsTime ? defaultsPath : savedPath;
}

bool SaveIniFileAtomically(const ini::IniFile& document, const std::string& path) {
    std::ostringstream text;
    document.WriteIniStream(text);
    // Readable by its owner only: the saved configuration carries the leaderboard access
    // identifier.
    const std::string failure = ReplaceFileContents(path, text.str(), S_IRUSR | S_IWUSR);
    if (!failure.empty()) std::cerr << "[Config] Could not save " << path << ": " << failure << std::endl;
    return failure.empty();
}

GameConfig::GameConfig() {
    fieldSeparator = '=';
    escapeChar = '\\';
    commentPrefixes = {"#", ";"};
    const std::optional<std::string> file = ChooseConfigFile(kDefaultsIniPath, kSavedIniPath);
    if (!file) throw MissingDefaultsError();
    // A damaged or unreadable saved file would stop every start without saying how to get out
    // of it.
    const std::string wayOut = *file == kSavedIniPath ? std::string(" (removing ") + kSavedIniPath +
                                                            " returns to the settings of " + kDefaultsIniPath + ")"
                                                      : std::string();
    sourceName = *file;
    // Read whole before parsing, so that a read that fails is reported with its own reason
    // and a file cut short by it is never parsed as if it ended there.
    std::string text;
    const FileRead read = ReadWholeFile(*file, text);
    if (read.error != 0) throw std::runtime_error(*file + ": cannot be read: " + read.reason + wayOut);
    std::istringstream stream(text);
    try {
        ParseIniStream(stream);
    } catch (const std::logic_error& error) {
        // The parser's "l.<line>: ..." names no file.
        throw std::logic_error(*file + ": " + error.what() + wayOut);
    }
}

GameConfig::GameConfig(InMemory) : saveWhenDestroyed_(false) {}

GameConfig::~GameConfig() {
    if (saveWhenDestroyed_) SaveIniFileAtomically(*this, kSavedIniPath);
    clear();
}

std::shared_ptr<GameConfig> GameConfig::FromText(const std::string& iniText) {
    auto config = std::make_shared<GameConfig>(InMemory{});
    std::istringstream stream(iniText);
    config->ParseIniStream(stream);
    return config;
}
