// The tables tools/mkfont writes into font_data.cpp at build time, and the
// font as it is loaded. Only the machine's own sources (and their tests)
// read them; everyone else goes through font.h and textcodes.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine::font_data {

inline constexpr int JIS_FIRST = 0x21;  // j1 and j2 both run 21h..7Eh
inline constexpr int JIS_SPAN = 94;
inline constexpr int JIS_CODES = JIS_SPAN * JIS_SPAN;

// Index of JIS (j1, j2) in the tables below; j1, j2 in 21h..7Eh.
constexpr int jis_index(int j1, int j2) { return (j1 - JIS_FIRST) * JIS_SPAN + (j2 - JIS_FIRST); }

// 16 rows of one byte for each one-byte code.
extern const uint8_t HALFWIDTH[256][16];
// The full-width characters the program starts with, as font::install
// reads them: the whole font, or (in the page) those of the game's texts.
extern const size_t BUILT_IN_SIZE;
extern const uint8_t BUILT_IN[];

// Of the font loaded: the Unicode of a JIS index (0 when the machine shows
// nothing there), and whether it has East Asian width W or F.
char32_t jis_unicode(int index);
bool jis_wide(int index);
// Counts the fonts loaded, so that what is made from the tables knows when
// to make it again.
int generation();

}  // namespace machine::font_data
