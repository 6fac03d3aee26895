#pragma once
// Edits of an INI file's text for tests that run the game with settings of their own.
#include <sstream>
#include <string>

namespace testsupport {

// The text with `key` of `section` set to `value`: its line is replaced, or, when the
// section lacks the key, a line is added right under the section's header.
inline std::string WithIniValue(const std::string& text, const std::string& section, const std::string& key,
                                const std::string& value) {
    const std::string header = "[" + section + "]";
    const std::string line = key + " = " + value;
    std::istringstream in(text);
    std::ostringstream out;
    bool inSection = false;
    bool done = false;
    for (std::string current; std::getline(in, current);) {
        const std::size_t start = current.find_first_not_of(" \t");
        const std::string trimmed = start == std::string::npos ? "" : current.substr(start);
        if (!trimmed.empty() && trimmed[0] == '[') {
            if (inSection && !done) {
                out << line << "\n";
                done = true;
            }
            inSection = trimmed.rfind(header, 0) == 0;
            out << current << "\n";
            continue;
        }
        const std::size_t equals = trimmed.find('=');
        if (inSection && !done && equals != std::string::npos) {
            std::string name = trimmed.substr(0, equals);
            name.erase(name.find_last_not_of(" \t") + 1);
            if (name == key) {
                out << line << "\n";
                done = true;
                continue;
            }
        }
        out << current << "\n";
    }
    if (!done) out << (inSection ? "" : header + "\n") << line << "\n";
    return out.str();
}

}  // namespace testsupport
