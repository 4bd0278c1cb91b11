// Texts of the page (the farewell, a fatal message) drawn with the game's own
// glyphs, so that they read where no system font has Japanese: each
// character as the machine's text memory holds it, each cell's pixels as the
// monitor shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend::web {

struct TextMask {
  int width = 0, height = 0;    // pixels: 8 a cell, 16 a row
  std::vector<uint8_t> pixels;  // row by row, 1 for the glyph, 0 around it
};

// Rows of at most 80 cells (a full-width character is never split); '\n'
// starts a row. A character the machine has no code for, or a malformed
// byte, shows as '?'.
TextMask text_mask(const std::string& utf8);

}  // namespace frontend::web
