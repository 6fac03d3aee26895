// The leaderboard reply as the console shows it: whatever the server sends, the line is valid
// UTF-8 with no control character, no bidirectional formatting character and no spelling of
// the access identifier in any letter case. The input's first line gives the identifier (its
// bytes mapped onto visible ASCII, as identifiers are tokens, leaving out the "*" of the mask
// and the "." of the cut mark, which the line shows whatever the reply), the rest is the reply.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "scores/leaderboard_reply.h"

namespace {

std::string IdentifierFrom(const std::string& line) {
    std::string identifier;
    for (const char c : line) {
        const char mapped = static_cast<char>(0x21 + static_cast<unsigned char>(c) % 94);
        identifier += mapped == '*' ? '#' : mapped == '.' ? '_' : mapped;
    }
    return identifier;
}

std::string Lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Walks the text as UTF-8; false at a malformed sequence or a character that must not reach
// a terminal.
bool IsSafeText(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
        const bool bidi = code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                          (code >= 0x2066 && code <= 0x2069);
        if (overlong || surrogate || control || bidi || code > 0x10FFFF) return false;
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    if (lineEnd == std::string::npos) return 0;
    const std::string accessId = IdentifierFrom(input.substr(0, lineEnd));
    const std::string body = input.substr(lineEnd + 1);

    const std::string shown = PrintableReply(body, accessId);
    FUZZ_CHECK(IsSafeText(shown));
    if (!accessId.empty()) FUZZ_CHECK(Lowered(shown).find(Lowered(accessId)) == std::string::npos);
    return 0;
}
