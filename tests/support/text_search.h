#pragma once
// Counting what a console or a file says.
#include <cstddef>
#include <string>

namespace testsupport {

// How often `what` occurs in the text (overlapping occurrences each count).
inline std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

}  // namespace testsupport
