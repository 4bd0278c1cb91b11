// The character generator: 16-dot glyphs embedded at build time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine::font {

// Half-width glyph of a one-byte code (ASCII, JIS X 0201 katakana A1h..DFh):
// 16 rows of one byte, most significant bit leftmost. Never null; codes
// without a glyph give a blank one.
const uint8_t* halfwidth(uint8_t code);

// Full-width glyph of JIS code (j1, j2), both 21h..7Eh: 16 rows of two bytes
// (left half first), most significant bit leftmost. Row 12 (j1 = 2Ch) holds
// the NEC box drawing, drawn from its shapes. Never null; blank when none.
const uint8_t* fullwidth(uint8_t j1, uint8_t j2);

// Puts a font written by tools/mkfont (its font.bin) in place of the one in
// use; false, and nothing changed, when data is none. The page starts with
// the characters of the game's texts only and installs the whole font when
// a text needs more.
bool install(const uint8_t* data, size_t size);
// The font in use is the whole font, not only the game's characters.
bool whole();

}  // namespace machine::font
