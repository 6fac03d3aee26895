// Text the game did not write, on its way to the console: what a terminal would act on is
// written out, and everything else is left as it came.
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TerminalText, WhatActsOnATerminalIsShownEscapedAndLineEndsAndTabsAreKept) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        // A compiler's message that repeats a shader's escape sequences: the title and the
        // clearing of the screen.
        {"main.frag:1: error: '\x1b]0;owned\x07\x1b[2J' : unexpected token\n",
         "main.frag:1: error: '\\x1b]0;owned\\x07\\x1b[2J' : unexpected token\n"},
        {"line one\n\tline two\n", "line one\n\tline two\n"},
        {"cr\rback\bdel\x7f", "cr\\x0dback\\x08del\\x7f"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        // A C1 control raw (not UTF-8) and in its UTF-8 form, a right-to-left override.
        {"\x9b"
         "2J \xC2\x9b"
         "2J \xE2\x80\xAE"
         "evil",
         "\\x9b2J \\x9b2J \\u202eevil"},
        // Bytes that are not well-formed UTF-8: an overlong form, a surrogate, a cut-off
        // character at the end.
        {"\xC0\xAF \xED\xA0\x80 \xE2\x82", "\\xc0\\xaf \\xed\\xa0\\x80 \\xe2\\x82"},
        // Letters of any script, and a backslash, pass as they are.
        {"caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 a\\b", "caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 a\\b"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(VisiblyEscaped(c.text), c.shown) << c.shown;
}

}  // namespace
