#include "machine/font.h"

#include "machine/font_tables.h"

namespace machine::font {

namespace {
constexpr uint8_t BLANK[32] = {};

// The glyphs whole, two bytes a row: put together from their halves once,
// when the first is asked for.
using Glyph = uint8_t[32];
const Glyph* whole_glyphs() {
  static Glyph glyphs[font_data::JIS_CODES];
  static const bool made = [] {
    for (int i = 0; i < font_data::JIS_CODES; ++i)
      for (int r = 0; r < 16; ++r) {
        glyphs[i][2 * r] = font_data::FULLWIDTH_HALVES[0][i][r];
        glyphs[i][2 * r + 1] = font_data::FULLWIDTH_HALVES[1][i][r];
      }
    return true;
  }();
  (void)made;
  return glyphs;
}
}  // namespace

const uint8_t* halfwidth(uint8_t code) { return font_data::HALFWIDTH[code]; }

const uint8_t* fullwidth(uint8_t j1, uint8_t j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return BLANK;
  return whole_glyphs()[font_data::jis_index(j1, j2)];
}

}  // namespace machine::font
