#pragma once
// Text the game did not write itself (a server's reply, a compiler's message repeating a
// shader's code) on its way to the console, where some characters act instead of showing.
#include <cstddef>
#include <cstdint>
#include <string>

// The length of the well-formed UTF-8 character at `at` and its code point; 0 when the bytes
// there are not one (a stray continuation byte, an overlong form, a surrogate, a cut-off
// sequence, beyond U+10FFFF).
std::size_t DecodeUtf8(const std::string& text, std::size_t at, uint32_t& codePoint);

// Characters that make a terminal do something rather than show something: C0 and C1
// controls and DEL (escape sequences), and the bidirectional formatting characters, which
// reorder what follows them on the line.
bool ActsOnTheTerminal(uint32_t codePoint);

// The text with its line ends and tabs, and every other character that acts on a terminal
// written out instead: "\x1b" for one below U+0100, "\u202e" above; a byte that is not part of
// well-formed UTF-8 as "\xNN" too.
std::string VisiblyEscaped(const std::string& text);
