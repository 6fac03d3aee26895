/*
 * Converts between UTF-8 bytes and wide text in which each wchar_t holds one code point. Decoding
 * walks the bytes one sequence at a time and rejects the whole string at the first malformed one.
 * Both encoders share one loop that either stops at a bad character or puts U+FFFD in its place,
 * and both write bytes through the same one-to-four-byte table.
 */
#include "mci/wide_text.h"

namespace mci {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Scalar values run from 0 to U+10FFFF, leaving out the surrogates D800 to DFFF; a negative
// wchar_t cast to char32_t wraps to a value far above U+10FFFF and fails as well.
bool IsScalarValue(char32_t codePoint) { return codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF); }

// Only called with scalar values, so four bytes always suffice; for example U+20AC gives E2 82 AC.
void AppendUtf8(char32_t codePoint, std::string& out) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Encodes text; returns false at the first character that is no scalar value unless
// replacing, in which case that character becomes U+FFFD.
bool EncodeUtf8(std::wstring_view text, bool replacing, std::string& out) {
    // Every character yields at least one byte, so the wide length is a lower bound for the
    // output.
    out.reserve(text.size());
    for (wchar_t character : text) {
        auto codePoint = static_cast<char32_t>(character);
        if (!IsScalarValue(codePoint)) {
            if (!replacing) return false;
            codePoint = kReplacementCharacter;
        }
        AppendUtf8(codePoint, out);
    }
    return true;
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        char32_t smallest = 0;  // below this the sequence is an overlong form
        if (lead < 0x80) {
            length = 1, codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, codePoint = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, codePoint = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, codePoint = lead & 0x07, smallest = 0x10000;
        } else {
            return std::nullopt;
        }
        // A lead byte that promises more bytes than remain fails here, before any follower is
        // read.
        if (index + length > text.size()) return std::nullopt;
        for (std::size_t follower = 1; follower < length; ++follower) {
            const auto byte = static_cast<unsigned char>(text[index + follower]);
            if ((byte & 0xC0) != 0x80) return std::nullopt;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, while C0 80 decodes to 0, below 0x80,
        // and is rejected as an overlong form.
        if (codePoint < smallest || !IsScalarValue(codePoint)) return std::nullopt;
        out += static_cast<wchar_t>(codePoint);
        index += length;
    }
    return out;
}

std::optional<std::string> WideToUtf8(std::wstring_view text) {
    std::string out;
    if (!EncodeUtf8(text, false, out)) return std::nullopt;
    return out;
}

std::string WideToUtf8Replacing(std::wstring_view text) {
    std::string out;
    // The result is ignored because in replacing mode the loop never returns false.
    EncodeUtf8(text, true, out);
    return out;
}

}  // namespace mci
