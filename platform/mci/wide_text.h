#pragma once
// UTF-8 <-> wide text. wchar_t holds one UTF-32 code point on this platform, and the file
// system takes UTF-8 bytes, so these are the only conversions the media-control layer and
// the players need (the C library's locale-driven ones reject everything outside ASCII
// under the default "C" locale).

#include <optional>
#include <string>
#include <string_view>

namespace mci {

// Strict: nullopt for malformed UTF-8 (bad bytes, overlong forms, surrogates, > U+10FFFF).
std::optional<std::wstring> Utf8ToWide(std::string_view text);

// Strict: nullopt for a wide character that is no Unicode scalar value.
std::optional<std::string> WideToUtf8(std::wstring_view text);

// For console text: anything that cannot be encoded becomes U+FFFD.
std::string WideToUtf8Replacing(std::wstring_view text);

}  // namespace mci
