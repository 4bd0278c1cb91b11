#include "machine/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/font_tables.h"
#include "machine/textcodes.h"

namespace machine {
namespace {

// The NEC box drawing glyph of U+2500 + n (Shift-JIS 86A2h + n).
const uint8_t* box(char32_t u) { return font::fullwidth(0x2C, static_cast<uint8_t>(0x24 + (u - 0x2500))); }

bool dot(const uint8_t* g, int x, int y) { return (g[y * 2 + x / 8] >> (7 - x % 8)) & 1; }

constexpr uint16_t LIGHT = 1 << 7;            // dot 7
constexpr uint16_t HEAVY = 1 << 7 | 1 << 8;   // dots 7 and 8

// Lines leave a glyph only at the middle of an edge, one dot (light) or two
// (heavy) wide, so that neighbouring glyphs join; and no arm reaches past the
// lines it meets.
TEST(Font, BoxDrawingShapes) {
  struct {
    char32_t u;
    uint16_t top, bottom, left, right;  // dots lit along each edge
    int x0, x1, y0, y1;                 // bounding box
  } cases[] = {
      {U'─', 0, 0, LIGHT, LIGHT, 0, 15, 7, 7},
      {U'━', 0, 0, HEAVY, HEAVY, 0, 15, 7, 8},
      {U'│', LIGHT, LIGHT, 0, 0, 7, 7, 0, 15},
      {U'┃', HEAVY, HEAVY, 0, 0, 7, 8, 0, 15},
      {U'┏', 0, HEAVY, 0, HEAVY, 7, 15, 7, 15},
      {U'┓', 0, HEAVY, HEAVY, 0, 0, 8, 7, 15},
      {U'┗', HEAVY, 0, 0, HEAVY, 7, 15, 0, 8},
      {U'┛', HEAVY, 0, HEAVY, 0, 0, 8, 0, 8},
      {U'┳', 0, HEAVY, HEAVY, HEAVY, 0, 15, 7, 15},
      {U'┻', HEAVY, 0, HEAVY, HEAVY, 0, 15, 0, 8},
      {U'┌', 0, LIGHT, 0, LIGHT, 7, 15, 7, 15},
      {U'┘', LIGHT, 0, LIGHT, 0, 0, 7, 0, 7},
      {U'┤', LIGHT, LIGHT, LIGHT, 0, 0, 7, 0, 15},
      {U'┫', HEAVY, HEAVY, HEAVY, 0, 0, 8, 0, 15},
      {U'┍', 0, LIGHT, 0, HEAVY, 7, 15, 7, 15},
      {U'┸', HEAVY, 0, LIGHT, LIGHT, 0, 15, 0, 7},
      {U'┼', LIGHT, LIGHT, LIGHT, LIGHT, 0, 15, 0, 15},
      {U'┿', LIGHT, LIGHT, HEAVY, HEAVY, 0, 15, 0, 15},
      {U'╃', HEAVY, LIGHT, HEAVY, LIGHT, 0, 15, 0, 15},
  };
  for (auto& c : cases) {
    const uint8_t* g = box(c.u);
    uint16_t top = 0, bottom = 0, left = 0, right = 0;
    int x0 = 16, x1 = -1, y0 = 16, y1 = -1;
    for (int i = 0; i < 16; ++i) {
      top |= static_cast<uint16_t>(dot(g, i, 0) << i);
      bottom |= static_cast<uint16_t>(dot(g, i, 15) << i);
      left |= static_cast<uint16_t>(dot(g, 0, i) << i);
      right |= static_cast<uint16_t>(dot(g, 15, i) << i);
    }
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (dot(g, x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    const uint32_t u = c.u;
    EXPECT_EQ(top, c.top) << std::hex << u;
    EXPECT_EQ(bottom, c.bottom) << std::hex << u;
    EXPECT_EQ(left, c.left) << std::hex << u;
    EXPECT_EQ(right, c.right) << std::hex << u;
    EXPECT_EQ(x0, c.x0) << std::hex << u;
    EXPECT_EQ(x1, c.x1) << std::hex << u;
    EXPECT_EQ(y0, c.y0) << std::hex << u;
    EXPECT_EQ(y1, c.y1) << std::hex << u;
  }
}

int dots(const uint8_t* g, int bytes) {
  int n = 0;
  for (int i = 0; i < bytes; ++i) n += __builtin_popcount(g[i]);
  return n;
}

TEST(Font, WhatHasAGlyph) {
  struct {
    const char* what;
    const uint8_t* glyph;
    int bytes;
    bool drawn;
  } cases[] = {
      {"A", font::halfwidth('A'), 16, true},
      {"~", font::halfwidth('~'), 16, true},
      {"katakana A1h", font::halfwidth(0xA1), 16, true},
      {"katakana DFh", font::halfwidth(0xDF), 16, true},
      {"space", font::halfwidth(' '), 16, false},
      {"NUL", font::halfwidth(0), 16, false},
      {"80h", font::halfwidth(0x80), 16, false},
      {"E0h", font::halfwidth(0xE0), 16, false},
      {"あ", font::fullwidth(0x24, 0x22), 32, true},
      {"熙, the last code", font::fullwidth(0x74, 0x26), 32, true},
      {"ideographic space", font::fullwidth(0x21, 0x21), 32, false},
      {"JIS row 8, blank on the PC-98", font::fullwidth(0x28, 0x21), 32, false},
      {"row 12 before the box drawing", font::fullwidth(0x2C, 0x23), 32, false},
      {"j1 20h", font::fullwidth(0x20, 0x21), 32, false},
      {"j2 7Fh", font::fullwidth(0x30, 0x7F), 32, false},
      {"j1 FFh", font::fullwidth(0xFF, 0xFF), 32, false},
  };
  for (auto& c : cases) EXPECT_EQ(dots(c.glyph, c.bytes) > 0, c.drawn) << c.what;
}

TEST(Font, FullSquareFillsItsCell) {
  // ■ (2223h) is a solid block with a one-dot margin: the board's cells.
  const uint8_t* g = font::fullwidth(0x22, 0x23);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(dot(g, x, y), x >= 1 && x <= 14 && y >= 1 && y <= 14) << x << "," << y;
}

// A font of the characters given, as tools/mkfont writes one: each glyph
// all ink, for (JIS index, Unicode) pairs in order.
std::vector<uint8_t> font_of(const std::vector<std::pair<int, char32_t>>& chars, bool whole = false) {
  std::string b = "TORVAFNT";
  b += static_cast<char>(whole);
  b += static_cast<char>(chars.size() >> 8);
  b += static_cast<char>(chars.size());
  for (int shift : {8, 0})
    for (auto& [i, u] : chars) b += static_cast<char>(i >> shift);
  b.append(chars.size() * 32, '\xFF');
  for (int shift : {8, 0})
    for (auto& [i, u] : chars) b += static_cast<char>(u >> shift);
  b.append(chars.size(), '\x01');
  return std::vector<uint8_t>(b.begin(), b.end());
}

// The page starts with some characters and installs the whole font later;
// put back whatever a test installed.
class FontInstall : public ::testing::Test {
 protected:
  void TearDown() override { ASSERT_TRUE(font::install(font_data::BUILT_IN, font_data::BUILT_IN_SIZE)); }
};

constexpr int A_INDEX = font_data::jis_index(0x24, 0x22);  // あ

TEST_F(FontInstall, AFontOfSomeCharactersShowsThoseAndSaysSoOfTheRest) {
  ASSERT_TRUE(font::whole());  // every build but the page's starts with all
  ASSERT_TRUE(font::install(font_of({{A_INDEX, U'あ'}}).data(), font_of({{A_INDEX, U'あ'}}).size()));
  EXPECT_FALSE(font::whole());
  EXPECT_EQ(font::fullwidth(0x24, 0x22)[0], 0xFF);
  EXPECT_EQ(dots(font::fullwidth(0x24, 0x24), 32), 0) << "う, not in it";
  EXPECT_EQ(jis_to_unicode(0x24, 0x24), 0u);
  struct {
    const char* text;
    bool shown;
  } cases[] = {
      {"", true},
      {"Push SPACE key!", true},
      {"\xEF\xBD\xB1 \xC2\xA5 \xE2\x80\xBE", true},  // ｱ ¥ ‾: one-byte codes
      {"\xE3\x81\x82", true},                      // あ
      {"a\xE3\x81\x82" "b\xE3\x81\x84", false},       // い, not in it
      {"\xE2\x80\x94", false},                      // — by its alias, whose glyph is not in it
      {"\xFF\xE3\x81\x82", true},                  // a stray byte shows as itself
  };
  for (auto& c : cases) EXPECT_EQ(font_shows(c.text), c.shown) << c.text;
  std::vector<uint16_t> cells;
  EXPECT_FALSE(utf8_to_cells("\xE3\x81\x84", cells)) << "no code for い in this font";

  // The whole font again: what was made from the small one is made anew.
  ASSERT_TRUE(font::install(font_data::BUILT_IN, font_data::BUILT_IN_SIZE));
  EXPECT_TRUE(font::whole());
  EXPECT_TRUE(font_shows("a\xE3\x81\x82" "b\xE3\x81\x84"));
  ASSERT_TRUE(utf8_to_cells("\xE3\x81\x84", cells));
  EXPECT_EQ(cells, (std::vector<uint16_t>{jis_left_cell(0x24, 0x24), jis_right_cell(0x24, 0x24)}));
  EXPECT_TRUE(unicode_is_wide(U'い'));
  EXPECT_GT(dots(font::fullwidth(0x24, 0x24), 32), 0);
}

// Glyphs and characters are made from the font when first asked for: what
// was made from one font never shows through another installed after it.
TEST_F(FontInstall, WhatWasMadeFromTheFontBeforeIsMadeAnew) {
  ASSERT_GT(dots(font::fullwidth(0x24, 0x24), 32), 0);
  ASSERT_EQ(jis_to_unicode(0x24, 0x24), U'い');
  const std::vector<uint8_t> small = font_of({{A_INDEX, U'あ'}});
  ASSERT_TRUE(font::install(small.data(), small.size()));
  EXPECT_EQ(dots(font::fullwidth(0x24, 0x24), 32), 0) << "い, not in it";
  EXPECT_EQ(jis_to_unicode(0x24, 0x24), 0u);
  EXPECT_FALSE(unicode_is_wide(U'い'));
  EXPECT_EQ(font::fullwidth(0x24, 0x22)[31], 0xFF) << "あ, in it";
}

// Whatever a file says, a font that is none leaves the one in use as it was.
TEST_F(FontInstall, WhatIsNoFontChangesNothing) {
  const std::vector<uint8_t> good = font_of({{A_INDEX, U'あ'}, {A_INDEX + 2, U'う'}});
  ASSERT_TRUE(font::install(good.data(), good.size()));
  struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"nothing", {}},
      {"its head only, cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"a byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"a byte over", [&] { auto d = good; d.push_back(0); return d; }()},
      {"another magic", [&] { auto d = good; d[0] = 'X'; return d; }()},
      {"a whole flag of 2", [&] { auto d = good; d[8] = 2; return d; }()},
      {"more characters than codes", font_of(std::vector<std::pair<int, char32_t>>(font_data::JIS_CODES + 1, {0, 0}))},
      {"a code past the last", font_of({{font_data::JIS_CODES, U'x'}})},
      {"codes out of order", font_of({{A_INDEX + 2, U'う'}, {A_INDEX, U'あ'}})},
      {"a code twice", font_of({{A_INDEX, U'あ'}, {A_INDEX, U'あ'}})},
  };
  for (auto& c : cases) {
    EXPECT_FALSE(font::install(c.data.data(), c.data.size())) << c.what;
    EXPECT_EQ(jis_to_unicode(0x24, 0x24), U'う') << c.what;
    EXPECT_EQ(jis_to_unicode(0x24, 0x26), 0u) << c.what;
    EXPECT_FALSE(font::whole()) << c.what;
  }
}

}  // namespace
}  // namespace machine
