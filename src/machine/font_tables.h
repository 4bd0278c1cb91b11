// The tables tools/mkfont writes into font_data.cpp at build time. Only the
// machine's own sources read them; everyone else goes through font.h and
// textcodes.h.
#pragma once
#include <cstdint>

namespace machine::font_data {

inline constexpr int JIS_FIRST = 0x21;  // j1 and j2 both run 21h..7Eh
inline constexpr int JIS_SPAN = 94;
inline constexpr int JIS_CODES = JIS_SPAN * JIS_SPAN;

// Index of JIS (j1, j2) in the tables below; j1, j2 in 21h..7Eh.
constexpr int jis_index(int j1, int j2) { return (j1 - JIS_FIRST) * JIS_SPAN + (j2 - JIS_FIRST); }

// The full-width glyphs by halves: [0] the left, [1] the right 8 dots of
// each glyph's 16 rows, most significant bit leftmost (font.cpp puts them
// together).
extern const uint8_t FULLWIDTH_HALVES[2][JIS_CODES][16];
// 16 rows of one byte for each one-byte code.
extern const uint8_t HALFWIDTH[256][16];
// Unicode of each JIS code, 0 when the machine shows nothing there: [0]
// the high bytes, [1] the low.
extern const uint8_t JIS_UNICODE_BYTES[2][JIS_CODES];
inline char32_t jis_unicode(int index) {
  return static_cast<char32_t>(JIS_UNICODE_BYTES[0][index] << 8 | JIS_UNICODE_BYTES[1][index]);
}
// 1 where that Unicode character has East Asian width W or F.
extern const uint8_t JIS_WIDE[JIS_CODES];

}  // namespace machine::font_data
