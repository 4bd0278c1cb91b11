#include "machine/screen_dump.h"
#include "machine/textcodes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cell_writer.h"
#include "machine/machine.h"

namespace machine {
namespace {

using test::put_text;
using test::put_word;

std::vector<uint16_t> cells_of(const std::string& utf8) {
  std::vector<uint16_t> cells;
  EXPECT_TRUE(utf8_to_cells(utf8, cells)) << utf8;
  return cells;
}

TEST(TextCodes, ShiftJisToJis) {
  struct {
    uint8_t lead, trail;
    uint16_t jis;
  } cases[] = {
      {0x81, 0x40, 0x2121}, {0x82, 0xA0, 0x2422}, {0x81, 0x60, 0x2141}, {0x86, 0xA2, 0x2C24},
      {0x86, 0xDD, 0x2C5F}, {0x9F, 0xFC, 0x5E7E}, {0xE0, 0x40, 0x5F21}, {0xEA, 0xA4, 0x7426},
  };
  for (auto& c : cases) EXPECT_EQ(sjis_to_jis(c.lead, c.trail), c.jis) << std::hex << int(c.lead) << int(c.trail);
}

TEST(TextCodes, JisToUnicode) {
  struct {
    uint8_t j1, j2;
    char32_t u;
  } cases[] = {
      {0x24, 0x22, U'あ'},
      {0x21, 0x21, U'\u3000'},
      {0x21, 0x41, U'～'},  // CP932's choice for 8160h
      {0x22, 0x23, U'■'},
      {0x34, 0x41, U'漢'},
      {0x74, 0x26, U'熙'},     // the last code of JIS X 0208
      {0x2C, 0x24, U'─'},     // NEC row 12 from 86A2h
      {0x2C, 0x25, U'━'},
      {0x2C, 0x67, U'╃'},     // the last of them
      {0x2C, 0x23, 0},         // before them
      {0x2C, 0x68, 0},         // after them
      {0x28, 0x21, 0},         // JIS row 8 box drawing: blank on the PC-98
      {0x2D, 0x21, 0},         // NEC row 13: not in our font
      {0x74, 0x27, 0},         // unassigned
      {0x20, 0x21, 0}, {0x21, 0x7F, 0}, {0x7F, 0x21, 0},  // not JIS codes
  };
  for (auto& c : cases) EXPECT_EQ(jis_to_unicode(c.j1, c.j2), c.u) << std::hex << int(c.j1) << " " << int(c.j2);
}

TEST(TextCodes, EastAsianWidth) {
  struct {
    char32_t u;
    bool wide;
  } cases[] = {{U'あ', true}, {U'Ａ', true}, {U'～', true}, {U'\u3000', true}, {U'━', false},
               {U'■', false}, {U'□', false}, {U'▼', false}, {U'A', false},  {U'ｱ', false}};
  for (auto& c : cases) EXPECT_EQ(unicode_is_wide(c.u), c.wide) << std::hex << uint32_t(c.u);
}

TEST(TextCodes, UnicodeToCells) {
  struct {
    char32_t u;
    std::vector<uint16_t> cells;
  } cases[] = {
      {U' ', {0x0020}},
      {U'A', {0x0041}},
      {U'~', {0x007E}},
      {U'ｱ', {0x00B1}},
      {U'｡', {0x00A1}},
      {U'ﾟ', {0x00DF}},
      {U'あ', {0x2204, 0x2284}},
      {U'～', {0x4101, 0x4181}},
      {U'〜', {0x4101, 0x4181}},  // the wave dash people type means the same code
      {U'━', {0x250C, 0x258C}},  // 86A3h
      {U'┏', {0x330C, 0x338C}},  // 86B1h
      {U'┻', {0x5F0C, 0x5F8C}},  // 86DDh
      {U'\n', {}},
      {U'é', {}},
      {U'\U0001F600', {}},
  };
  for (auto& c : cases) EXPECT_EQ(unicode_to_cells(c.u), c.cells) << std::hex << uint32_t(c.u);
}

// Every character the machine shows converts to its own code and back.
TEST(TextCodes, EveryJisCharacterRoundTrips) {
  int count = 0;
  for (int j1 = 0x21; j1 <= 0x7E; ++j1)
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      const char32_t u = jis_to_unicode(static_cast<uint8_t>(j1), static_cast<uint8_t>(j2));
      if (u == 0) continue;
      ++count;
      const std::vector<uint16_t> want = {jis_left_cell(static_cast<uint8_t>(j1), static_cast<uint8_t>(j2)),
                                          jis_right_cell(static_cast<uint8_t>(j1), static_cast<uint8_t>(j2))};
      ASSERT_EQ(unicode_to_cells(u), want) << std::hex << j1 << j2;
    }
  EXPECT_EQ(count, 6879 - 32 + 68);  // the font's codes less row 8, plus row 12
}

TEST(TextCodes, Utf8ToCells) {
  std::vector<uint16_t> cells;
  EXPECT_TRUE(utf8_to_cells("", cells));
  EXPECT_TRUE(cells.empty());
  EXPECT_TRUE(utf8_to_cells("A■ｱ", cells));
  EXPECT_EQ(cells, (std::vector<uint16_t>{0x41, 0x2302, 0x2382, 0xB1}));
  // Malformed UTF-8 and characters without a code are refused whole.
  for (const char* bad : {"\xE3\x81", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "A\tB", "caf\xC3\xA9"}) {
    cells = {1, 2, 3};
    EXPECT_FALSE(utf8_to_cells(bad, cells)) << bad;
  }
}

TEST(TextCodes, DumpRowShowsWhatStands) {
  struct {
    const char* what;
    std::vector<uint16_t> words;  // from column 0
    std::string row;              // the start of the dumped row
  } cases[] = {
      {"wide character", cells_of("あA"), "あA "},
      {"box drawing keeps its second column", cells_of("━┃A"), "━ ┃ A"},
      {"squares and triangles too", cells_of("■□▼|"), "■ □ ▼ |"},
      {"half-width katakana", {0xB1, 0xDF, 0xA1}, "ｱﾟ｡ "},
      {"NUL and other one-byte codes", {0x0000, 0x0080, 0x00E0, 0x0041}, "   A"},
      {"left half without its right", {0x2204, 0x0041}, " A"},
      {"right half without its left", {0x0041, 0x2284, 0x0041}, "A A"},
      {"halves of different characters", {0x2204, 0x2384}, "  "},
      {"two right halves", {0x2204, 0x2284, 0x2284}, "あ "},
      {"a code the machine has no glyph for", {0x2108, 0x2188, 0x41}, "  A"},
      {"not a JIS code", {0x7F00 | 0x5F, 0x7F00 | 0xDF, 0x41}, "  A"},
  };
  for (auto& c : cases) {
    Machine m;
    for (size_t i = 0; i < c.words.size(); ++i) put_word(m, static_cast<int>(i), 3, c.words[i], ATTR_DEFAULT);
    EXPECT_EQ(dump_row(m, 3).substr(0, c.row.size()), c.row) << c.what;
  }
}

TEST(TextCodes, DumpRowsAreEightyColumns) {
  Machine m;
  put_text(m, 0, 0, "┏━━┓ＴＩＭＥ　ＯＶＥＲ！ｶﾀｶﾅ");
  put_text(m, 78, 1, "あ");
  put_word(m, 79, 2, jis_left_cell(0x24, 0x22), ATTR_DEFAULT);  // its right half would be on the next row
  put_word(m, 0, 3, jis_right_cell(0x24, 0x22), ATTR_DEFAULT);
  EXPECT_EQ(dump_row(m, 0), "┏ ━ ━ ┓ ＴＩＭＥ　ＯＶＥＲ！ｶﾀｶﾅ" + std::string(80 - 8 - 20 - 4, ' '));
  EXPECT_EQ(dump_row(m, 1), std::string(78, ' ') + "あ");
  EXPECT_EQ(dump_row(m, 2), std::string(80, ' '));
  EXPECT_EQ(dump_row(m, 3), std::string(80, ' '));
}

TEST(TextCodes, DumpTextScreen) {
  Machine m;
  put_text(m, 0, 0, "Hi", 0x41);         // red
  put_text(m, 2, 0, "■", 0x45);          // red, reverse
  put_text(m, 4, 0, "x", 0x01);          // black
  put_text(m, 5, 0, "y", 0xE5);          // white, reverse
  put_text(m, 79, 24, "z", 0x21);        // blue
  const std::string dump = dump_text_screen(m);
  std::istringstream in(dump);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 51u);
  EXPECT_EQ(dump.back(), '\n');
  EXPECT_EQ(lines[0], "Hi■ xy" + std::string(74, ' '));
  EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
  EXPECT_EQ(lines[25], "--");
  EXPECT_EQ(lines[26], "22aa0f" + std::string(74, '7'));
  EXPECT_EQ(lines[50], std::string(79, '7') + "1");
  for (int i = 27; i < 50; ++i) EXPECT_EQ(lines[i], std::string(80, '7')) << i;
}

// A kept dump rewrites only the rows that changed: after each change it is
// the dump made from nothing.
TEST(TextCodes, KeptScreenDumpFollowsEachChange) {
  Machine m;
  put_text(m, 0, 0, "ＴＩＭＥ＝ 60 ｶﾀｶﾅ");
  ScreenDump kept;
  EXPECT_EQ(kept.dump(m), dump_text_screen(m)) << "first";
  struct {
    const char* what;
    void (*change)(Machine& m);
  } changes[] = {
      {"nothing", [](Machine&) {}},
      {"a digit of row 0", [](Machine& m) { put_text(m, 6, 0, "5"); }},
      {"a colour only, row 12", [](Machine& m) { m.text_attr[cell_offset(40, 12)] = 0x45; }},
      {"the right half's partner (row 0)", [](Machine& m) { put_word(m, 0, 0, 0x20, ATTR_DEFAULT); }},
      {"the last cell", [](Machine& m) { put_text(m, 79, 24, "z", 0x21); }},
      {"every row", [](Machine& m) {
         for (int y = 0; y < TEXT_ROWS; ++y) put_text(m, 0, y, "■ 盤", 0x81);
       }},
      {"longer text where a row was short", [](Machine& m) { put_text(m, 0, 3, "あいうえおかきくけこさしすせそ"); }},
      {"shorter again", [](Machine& m) { put_text(m, 0, 3, "abcdefghijklmnopqrstuvwxyz01234"); }},
  };
  for (const auto& c : changes) {
    c.change(m);
    EXPECT_EQ(kept.dump(m), dump_text_screen(m)) << c.what;
  }
}

TEST(TextCodes, TextAtComparesWords) {
  Machine m;
  put_text(m, 6, 3, "■■ score");
  put_word(m, 20, 3, 0x0000, ATTR_DEFAULT);  // a NUL cell reads as a blank
  put_text(m, 75, 4, "END");
  struct {
    int x, y;
    const char* text;
    bool found;
  } cases[] = {
      {6, 3, "■■", true},   {6, 3, "■■ score", true}, {8, 3, "■", true},
      {7, 3, "■", false},   // starts on a right half
      {5, 3, " ■", true},   {6, 3, "□", false},       {6, 4, "■", false},
      {19, 3, "  ", true},  {75, 4, "END", true},     {77, 4, "D   ", false},  // past the row's end
      {-1, 3, "■", false},  {6, 25, "■", false},
  };
  for (auto& c : cases) EXPECT_EQ(text_at(m, c.x, c.y, cells_of(c.text)), c.found) << c.x << "," << c.y << " " << c.text;

  int x = -1, y = -1;
  EXPECT_TRUE(find_text(m, cells_of("score"), &x, &y));
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 3);
  EXPECT_TRUE(find_text(m, cells_of("ND"), &x, &y));
  EXPECT_EQ(x, 76);
  EXPECT_EQ(y, 4);
  EXPECT_FALSE(find_text(m, cells_of("scores")));
  EXPECT_FALSE(find_text(m, std::vector<uint16_t>(81, 0x20)));
}

// A row is searched for the first cell's low byte: the first place found is
// the first a plain scan of every column finds, whatever stands in the
// other byte of the cells (a byte equal to the low byte, NUL cells that read
// as blanks, texts that start with a blank or reach the row's last column).
TEST(TextCodes, FindInRowIsThePlainScansFirstPlace) {
  uint32_t r = 7;
  auto next = [&](uint32_t n) {
    r = r * 1103515245u + 12345u;
    return (r >> 16) % n;
  };
  // Few words, so that texts stand often and bytes repeat across halves.
  const uint16_t words[] = {0x0041, 0x4100, 0x4141, 0x0020, 0x0000, 0x2141, 0x21C1, 0x0042};
  for (int round = 0; round < 3000; ++round) {
    Machine m;
    for (int col = 0; col < TEXT_COLS; ++col) put_word(m, col, 5, words[next(8)], ATTR_DEFAULT);
    std::vector<uint16_t> text(1 + next(round % 7 == 0 ? 81 : 4));
    for (uint16_t& w : text) w = words[next(8)];
    int plain = -1;
    for (int col = 0; plain < 0 && col <= TEXT_COLS; ++col)
      if (text_at(m, col, 5, text)) plain = col;
    int x = -1;
    const bool found = find_text_in_row(m, text, 5, &x);
    ASSERT_EQ(found, plain >= 0) << "round " << round;
    if (found) {
      ASSERT_EQ(x, plain) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace machine
