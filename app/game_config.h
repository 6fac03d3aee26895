#pragma once
// The INI configuration: the document types of the INI dialect and GameConfig, the one
// configuration of the game, loaded when created and saved to "../saved.ini" when destroyed.
//
// Reading a setting (a missing section or key throws std::out_of_range, a value that is not
// a number std::invalid_argument; readers never add keys):
//     int rows = config.at("Grid").at("rows").as<int>();
//     float size = config.at("Grid").at("cellSize").as<float>();
//     std::string file = config.at("Level1").at("levelFile").as<std::string>();
// Writing one (creates the section and key when missing):
//     config["Leaderboard"]["entry1_score"] = 1200;
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ini {

// The value of one key, kept as the text read from the file (trimmed).
class IniField {
public:
    IniField() = default;
    IniField(std::string text) : text_(std::move(text)) {}
    IniField(const char* text) : text_(text) {}

    // as<std::string>() copies the text, as<int>() is ParseIniInt, as<float>() is
    // ParseIniFloat.
    template <typename T>
    T as() const;

    IniField& operator=(const std::string& text) {
        text_ = text;
        return *this;
    }
    IniField& operator=(const char* text) {
        text_ = text;
        return *this;
    }
    IniField& operator=(int32_t value);  // FormatIniInt

    const std::string& text() const { return text_; }
    bool operator==(const IniField& other) const { return text_ == other.text_; }
    bool operator!=(const IniField& other) const { return text_ != other.text_; }

    // Where the value was read, e.g. "../saved.ini: [Grid] rows", for the message of a value
    // that does not convert; empty for a value the program set. Not part of the value.
    const std::string& origin() const { return origin_; }
    void setOrigin(std::string origin) { origin_ = std::move(origin); }

private:
    std::string text_;
    std::string origin_;
};

// Decimal first, else hexadecimal (optional "0x"), else std::invalid_argument
// "field is not an int". Empty text is 0; values saturate at the int32 limits.
int32_t ParseIniInt(const std::string& text);
// The same for a field; the error names where the field was read and its text, e.g.
// '../saved.ini: [Grid] rows = "12px": field is not an int'.
int32_t ParseIniInt(const IniField& field);
inline int32_t ParseIniInt(const char* text) { return ParseIniInt(std::string(text)); }
// The int of the field when it lies within [minimum, maximum], else std::out_of_range
// '<origin> = "<text>": must be between <minimum> and <maximum>'. The text is quoted as
// written: a value beyond the int32 limits would otherwise be shown as the limit it saturated to.
int32_t ParseIniIntInRange(const IniField& field, int32_t minimum, int32_t maximum);
// std::stof: leading spaces skipped, the longest numeric prefix converted, the rest ignored.
// Its std::invalid_argument and std::out_of_range name the field as ParseIniInt does.
float ParseIniFloat(const IniField& field);
// Stores the number as decimal text.
void FormatIniInt(IniField& field, int32_t value);

template <>
inline std::string IniField::as<std::string>() const {
    return text_;
}
template <>
inline int IniField::as<int>() const {
    return ParseIniInt(*this);
}
template <>
inline float IniField::as<float>() const {
    return ParseIniFloat(*this);
}
inline IniField& IniField::operator=(int32_t value) {
    FormatIniInt(*this, value);
    return *this;
}

// Removes the comment that `prefix` starts from `line`, looking from `start` on. A prefix
// preceded by the escape character is ordinary text: the escape character goes, the prefix
// stays.
void StripIniComment(const std::string& prefix, char escapeChar, std::string& line, std::size_t start = 0);

// "origin: what" when the origin is known, else "what".
std::string WithOrigin(const std::string& origin, const std::string& what);

// Lookups with at() throw std::out_of_range naming what is missing and the file it is missing
// from, so a configuration error that ends the program says which setting it was.
template <typename Comparator>
class IniSectionBase : public std::map<std::string, IniField, Comparator> {
public:
    using Base = std::map<std::string, IniField, Comparator>;

    IniField& at(const std::string& key) { return FindOrThrow(*this, key); }
    const IniField& at(const std::string& key) const { return FindOrThrow(*this, key); }

    // Where the section was read, e.g. "../saved.ini: [Grid]"; empty for one the program made.
    std::string origin;

private:
    template <typename Self>
    static auto& FindOrThrow(Self& self, const std::string& key) {
        auto found = self.find(key);
        if (found == self.end()) {
            throw std::out_of_range(WithOrigin(self.origin, "missing configuration key '" + key + "'"));
        }
        return found->second;
    }
};

// An INI document: sections of keys, with the dialect's settings.
template <typename Comparator>
class IniFileBase : public std::map<std::string, IniSectionBase<Comparator>, Comparator> {
public:
    using Section = IniSectionBase<Comparator>;
    using Base = std::map<std::string, Section, Comparator>;

    Section& at(const std::string& name) { return FindOrThrow(*this, name); }
    const Section& at(const std::string& name) const { return FindOrThrow(*this, name); }

    char fieldSeparator = '=';
    char escapeChar = '\\';
    std::vector<std::string> commentPrefixes{"#", ";"};
    // The file the document was read from, named in the errors of its lookups and
    // conversions; empty for a document parsed from text.
    std::string sourceName;

    // Replaces the whole content with what the stream holds, each section and field marked
    // with where it was read (sourceName). A syntax error throws std::logic_error
    // "l.<line>: ini parsing failed, ..." (every line counts, from 1). A UTF-8 byte-order
    // mark at the very start of the stream is skipped.
    void ParseIniStream(std::istream& stream);
    // Sections and keys in map order, "key=value" lines, names and values escaped.
    void WriteIniStream(std::ostream& stream) const;
    // Parses the file, with sourceName set to its name; a file that cannot be opened gives
    // an empty document.
    void LoadIniFile(const std::string& fileName);

    // Writes "prefix" characters of names and values with the escape character before them.
    std::string EscapeIniText(const std::string& text) const;

private:
    template <typename Self>
    static auto& FindOrThrow(Self& self, const std::string& name) {
        auto found = self.find(name);
        if (found == self.end()) {
            throw std::out_of_range(WithOrigin(self.sourceName, "missing configuration section [" + name + "]"));
        }
        return found->second;
    }
};

using IniSection = IniSectionBase<std::less<std::string>>;
using IniFile = IniFileBase<std::less<std::string>>;
extern template class IniFileBase<std::less<std::string>>;

}  // namespace ini

inline constexpr const char* kDefaultsIniPath = "../defaults.ini";
inline constexpr const char* kSavedIniPath = "../saved.ini";

// The file to load: "../saved.ini" when both exist and it is not older than
// "../defaults.ini", else "../defaults.ini"; nothing when the defaults file is missing.
// "../saved.ini" too when whether it exists cannot be told (a link loop), so that reading it
// says why. Throws std::filesystem::filesystem_error when a modification time cannot be read.
std::optional<std::string> ChooseConfigFile(const std::string& defaultsPath, const std::string& savedPath);

// Writes the document to `path`, readable by its owner only, without ever leaving a
// half-written file there (ReplaceFileContents). On failure the reason goes to standard
// error and the result is false.
bool SaveIniFileAtomically(const ini::IniFile& document, const std::string& path);

// Raised when "../defaults.ini" does not exist: the game cannot start without it.
struct MissingDefaultsError : std::runtime_error {
    MissingDefaultsError() : std::runtime_error("../defaults.ini is missing") {}
};

class GameConfig : public ini::IniFile {
public:
    // Chooses "../defaults.ini" or "../saved.ini" and loads it. A missing "../defaults.ini"
    // throws MissingDefaultsError (the program then stops silently with a failure status);
    // a file that cannot be read throws std::runtime_error naming it and the reason, and a
    // syntax error std::logic_error naming the file before the parser's text.
    GameConfig();
    // Saves the configuration to "../saved.ini" (a configuration made by FromText never
    // saves).
    virtual ~GameConfig();

    GameConfig(const GameConfig&) = delete;
    GameConfig& operator=(const GameConfig&) = delete;

    // An in-memory configuration parsed from INI text, for tests; never saved.
    static std::shared_ptr<GameConfig> FromText(const std::string& iniText);

private:
    struct InMemory {};

public:
    explicit GameConfig(InMemory);

private:
    bool saveWhenDestroyed_ = true;
};
