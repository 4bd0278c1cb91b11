#include "machine/font.h"

#include "machine/font_tables.h"

namespace machine::font {

namespace {
constexpr uint8_t BLANK[32] = {};
}

const uint8_t* halfwidth(uint8_t code) { return font_data::HALFWIDTH[code]; }

const uint8_t* fullwidth(uint8_t j1, uint8_t j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return BLANK;
  return font_data::FULLWIDTH[font_data::jis_index(j1, j2)];
}

}  // namespace machine::font
