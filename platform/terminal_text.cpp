/*
 * Turns text from outside the game into a form that cannot drive a terminal. It decodes UTF-8 one
 * character at a time and keeps characters that only show, plus line ends and tabs. Every other
 * character, and every byte outside a well-formed sequence, is written as a visible escape.
 */
#include "platform/terminal_text.h"

#include <cstdio>

std::size_t DecodeUtf8(const std::string& text, std::size_t at, uint32_t& codePoint) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80) {
        codePoint = first;
        return 1;
    }
    std::size_t length = 0;
    // Narrowing the second byte's range rejects several cases in one check: overlong three- and
    // four-byte forms (after E0 and F0), surrogates (after ED) and values past U+10FFFF (after
    // F4).
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    // The lead byte keeps only its payload bits: length 2 keeps 0x1F, length 3 keeps 0x0F and
    // length 4 keeps 0x07.
    codePoint = first & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    return length;
}

bool ActsOnTheTerminal(uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x061C || codePoint == 0x200E ||
           codePoint == 0x200F || (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string VisiblyEscaped(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        uint32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, at, codePoint);
        // A malformed byte is escaped by its own value, so a lone 0x80 becomes "\x80", and the
        // loop moves on by one byte.
        if (length == 0) codePoint = static_cast<unsigned char>(text[at]);
        if (length != 0 && (codePoint == '\n' || codePoint == '\t' || !ActsOnTheTerminal(codePoint))) {
            shown.append(text, at, length);
        } else {
            char escape[16];
            const unsigned value = codePoint;
            if (value < 0x100) {
                std::snprintf(escape, sizeof escape, "\\x%02x", value);
            } else {
                std::snprintf(escape, sizeof escape, "\\u%04x", value);
            }
            shown += escape;
        }
        at += length == 0 ? 1 : length;
    }
    return shown;
}
