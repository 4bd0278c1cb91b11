// The page's texts in the game's glyphs: sizes, rows and the glyphs
// themselves, against the character generator and the screen's own cells.
#include <gtest/gtest.h>

#include <string>

#include "machine/compose.h"
#include "machine/font.h"
#include "machine/machine.h"
#include "machine/textcodes.h"
#include "frontend/web/text_mask.h"

namespace {

using frontend::web::text_mask;

// The 8 x 16 pixels of one cell of a mask.
std::string cell_of(const frontend::web::TextMask& t, int cx, int cy) {
  std::string s;
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) s += t.pixels[(cy * 16 + r) * t.width + cx * 8 + b] ? '#' : '.';
  return s;
}
std::string glyph(const uint8_t* g, int stride) {
  std::string s;
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) s += (g[r * stride] >> (7 - b)) & 1 ? '#' : '.';
  return s;
}

TEST(TextMask, SizesAndRows) {
  const struct {
    std::string text;
    int width, height;
  } cases[] = {
      {"", 0, 0},
      {"A", 8, 16},
      {"あ", 16, 16},
      {"A\nBC", 16, 32},
      {"\n", 0, 0},                           // two empty rows: nothing to draw
      {std::string(81, 'x'), 640, 32},        // the 81st cell starts a row
      {std::string(79, 'x') + "あ", 632, 32}, // a pair is never split
      {std::string(78, 'x') + "あ", 640, 16},
  };
  for (const auto& c : cases) {
    const auto t = text_mask(c.text);
    EXPECT_EQ(t.width, c.width) << c.text;
    EXPECT_EQ(t.height, c.height) << c.text;
    EXPECT_EQ(t.pixels.size(), static_cast<size_t>(t.width) * t.height) << c.text;
  }
}

TEST(TextMask, TheCharacterGeneratorsGlyphs) {
  const auto t = text_mask("Aあ?");
  EXPECT_EQ(cell_of(t, 0, 0), glyph(machine::font::halfwidth('A'), 1));
  EXPECT_EQ(cell_of(t, 1, 0), glyph(machine::font::fullwidth(0x24, 0x22), 2));
  EXPECT_EQ(cell_of(t, 2, 0), glyph(machine::font::fullwidth(0x24, 0x22) + 1, 2));
  EXPECT_NE(cell_of(t, 1, 0), std::string(128, '.'));
  // No code for it, or no character at all: '?'.
  for (const std::string& odd : {std::string("\xF0\x9F\x98\x80"), std::string("\xFF"), std::string("\xE3\x81")}) {
    const auto q = text_mask(odd);
    ASSERT_EQ(q.width, 8) << odd.size();
    EXPECT_EQ(cell_of(q, 0, 0), cell_of(t, 3, 0));
  }
}

TEST(TextMask, AsTheScreenShowsTheFarewell) {
  // The farewell written by the console, and its cells as composed.
  const std::string farewell = "じゃ　また、ＴＯＲＶＡ。(^^)";
  machine::Machine m;
  std::vector<uint16_t> cells;
  ASSERT_TRUE(machine::utf8_to_cells(farewell, cells));
  for (size_t x = 0; x < cells.size(); ++x) {
    const int o = machine::cell_offset(static_cast<int>(x), 3);
    m.text_code[o] = static_cast<uint8_t>(cells[x]);
    m.text_code[o + 1] = static_cast<uint8_t>(cells[x] >> 8);
  }
  const auto t = text_mask(farewell);
  ASSERT_EQ(t.width, static_cast<int>(cells.size()) * 8);
  for (size_t x = 0; x < cells.size(); ++x) {
    uint8_t mask[16];
    machine::cell_mask(m, static_cast<int>(x), 3, mask);
    EXPECT_EQ(cell_of(t, static_cast<int>(x), 0), glyph(mask, 1)) << "cell " << x;
  }
}

}  // namespace
