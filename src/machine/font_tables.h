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

// 16 rows of two bytes (left half first), most significant bit leftmost.
extern const uint8_t FULLWIDTH[JIS_CODES][32];
// 16 rows of one byte for each one-byte code.
extern const uint8_t HALFWIDTH[256][16];
// Unicode of each JIS code, 0 when the machine shows nothing there.
extern const uint16_t JIS_UNICODE[JIS_CODES];
// 1 where that Unicode character has East Asian width W or F.
extern const uint8_t JIS_WIDE[JIS_CODES];

}  // namespace machine::font_data
