#pragma once
// The check a font file passes before the UI library reads it. The library's font reader
// follows the table directory without looking at the file's size: a table said to lie at
// 0x7FFFFF00 sends it far outside the file, and a font cut short sends it past the end.

#include <cstddef>

// True when the bytes hold a font the reader can open without leaving them: a font with
// TrueType outlines (or a collection whose first font is one), whose table records fit in
// the file, whose every table lies inside the file, and which has the tables the reader
// needs (cmap with a Unicode encoding, head, hhea, hmtx, loca, glyf), each at least as long
// as the fields read from it when the font is opened.
bool IsUsableFontFile(const unsigned char* bytes, std::size_t size);
