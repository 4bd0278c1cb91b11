#include "machine/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cell_writer.h"
#include "machine/font.h"

namespace machine {
namespace {

using test::put_text;
using test::put_word;

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t GREEN = 0x00FF00;
constexpr uint32_t BLACK = 0x000000;

// A picture whose colour changes from pixel to pixel, through a palette whose
// blue of 8 (136) no text colour has, so every pixel tells text from picture.
int picture_color(int x, int y) { return (x + 3 * y) & 15; }

void draw_picture(Machine& m) {
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      for (int p = 0; p < PLANE_COUNT; ++p)
        if (picture_color(x, y) >> p & 1) m.plane[p][y * 80 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  for (int i = 0; i < 16; ++i) {
    m.palette[i][0] = static_cast<uint8_t>(i);
    m.palette[i][1] = static_cast<uint8_t>(15 - i / 2);
    m.palette[i][2] = 8;
  }
}

uint32_t picture_rgb(const Machine& m, int x, int y) {
  const uint8_t* e = m.palette[picture_color(x, y)];
  return static_cast<uint32_t>(e[0] * 17) << 16 | e[1] * 17 << 8 | e[2] * 17;
}

std::vector<uint32_t> compose(const Machine& m) {
  std::vector<uint32_t> frame(SCREEN_W * SCREEN_H, 0xDEADBEEF);
  compose_frame(m, frame.data());
  return frame;
}

struct CellCase {
  const char* what;
  int x, y;
  const uint8_t* glyph;  // the glyph rows the cell must show
  int stride;            // 1 half-width, 2 full-width
  bool inverted;         // reverse video: the pixels around the glyph
  uint32_t color;
};

// Every pixel of a cell is the text colour where the (possibly inverted)
// glyph is set, and what lies behind everywhere else.
void expect_cell(const Machine& m, const std::vector<uint32_t>& frame, const CellCase& c) {
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) {
      const int px = c.x * 8 + b, py = c.y * 16 + r;
      const bool set = ((c.glyph[r * c.stride] >> (7 - b)) & 1) != c.inverted;
      const uint32_t behind = m.graphics_display ? picture_rgb(m, px, py) : BLACK;
      ASSERT_EQ(frame[py * SCREEN_W + px], set ? c.color : behind)
          << c.what << " at pixel " << b << "," << r << " of the cell";
    }
}

class ComposeCells : public ::testing::TestWithParam<bool> {};

TEST_P(ComposeCells, GlyphsOverThePictureOrBlack) {
  Machine m;
  draw_picture(m);
  m.graphics_display = GetParam();
  const uint8_t* A = font::halfwidth('A');
  const uint8_t* a_kana = font::fullwidth(0x24, 0x22);  // あ
  const uint8_t* kan = font::fullwidth(0x34, 0x41);     // 漢
  put_word(m, 0, 0, 'A', 0xE1);
  put_word(m, 1, 0, 'A', 0x85);  // green, reverse
  put_word(m, 2, 0, 'A', 0xE0);  // secret
  put_word(m, 4, 0, jis_left_cell(0x24, 0x22), 0x01);  // black あ
  put_word(m, 5, 0, jis_right_cell(0x24, 0x22), 0x01);
  put_word(m, 6, 0, jis_left_cell(0x24, 0x22), 0x05);  // black あ, reverse
  put_word(m, 7, 0, jis_right_cell(0x24, 0x22), 0x05);
  // 漢 split by later writes: each half still shows its own half.
  put_word(m, 10, 1, jis_left_cell(0x34, 0x41), 0xE1);
  put_word(m, 11, 1, 'x', 0xE1);
  put_word(m, 21, 1, jis_right_cell(0x34, 0x41), 0x81);
  const CellCase cases[] = {
      {"white A", 0, 0, A, 1, false, WHITE},
      {"reverse green A", 1, 0, A, 1, true, GREEN},
      {"secret A", 2, 0, font::halfwidth(' '), 1, false, WHITE},
      {"space", 3, 0, font::halfwidth(' '), 1, false, WHITE},
      {"black left half", 4, 0, a_kana, 2, false, BLACK},
      {"black right half", 5, 0, a_kana + 1, 2, false, BLACK},
      {"black reverse left half", 6, 0, a_kana, 2, true, BLACK},
      {"black reverse right half", 7, 0, a_kana + 1, 2, true, BLACK},
      {"lone left half", 10, 1, kan, 2, false, WHITE},
      {"character after it", 11, 1, font::halfwidth('x'), 1, false, WHITE},
      {"lone right half", 21, 1, kan + 1, 2, false, GREEN},
      {"untouched cell", 40, 12, font::halfwidth(' '), 1, false, WHITE},
  };
  const std::vector<uint32_t> frame = compose(m);
  for (const CellCase& c : cases) expect_cell(m, frame, c);
}

INSTANTIATE_TEST_SUITE_P(DisplayOnOff, ComposeCells, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "graphics_on" : "graphics_off"; });

TEST(Compose, GlyphsAreNotBlank) {
  // Guards the cases above against an empty font, which would pass them.
  int set = 0;
  for (int r = 0; r < 16; ++r) set += __builtin_popcount(font::halfwidth('A')[r]) + __builtin_popcount(font::fullwidth(0x24, 0x22)[r * 2 + 1]);
  EXPECT_GT(set, 20);
}

TEST(Compose, UnderlineAndVerticalLine) {
  Machine m;
  draw_picture(m);
  m.graphics_display = true;
  put_word(m, 0, 0, ' ', 0xE9);         // underline
  put_word(m, 1, 0, ' ', 0xF1);         // vertical line
  put_word(m, 2, 0, ' ', 0xE9 | 0x04);  // underline in reverse: all but the bottom row
  const std::vector<uint32_t> frame = compose(m);
  auto at = [&](int x, int y) { return frame[y * SCREEN_W + x]; };
  for (int b = 0; b < 8; ++b) {
    EXPECT_EQ(at(b, 15), WHITE);
    EXPECT_EQ(at(b, 14), picture_rgb(m, b, 14));
    EXPECT_EQ(at(16 + b, 15), picture_rgb(m, 16 + b, 15));
    EXPECT_EQ(at(16 + b, 3), WHITE);
  }
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ(at(8, r), WHITE);
    EXPECT_EQ(at(9, r), picture_rgb(m, 9, r));
  }
}

TEST(Compose, ColourTables) {
  const uint32_t digital[8] = {0x000000, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0xFFFFFF};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(text_rgb(c), digital[c]) << c;

  struct {
    uint8_t r, g, b;
    uint32_t shown;
  } regs[] = {
      {0, 0, 0, 0x000000}, {15, 1, 0, 0xFF1100}, {16, 0, 3, 0xFF0033}, {20, 15, 127, 0xFFFFFF}, {7, 8, 9, 0x778899},
  };
  Machine m;
  m.graphics_display = true;
  for (auto& reg : regs) {
    m.palette[9][0] = reg.r, m.palette[9][1] = reg.g, m.palette[9][2] = reg.b;
    EXPECT_EQ(palette_rgb(m, 9), reg.shown);
    // Pixel 0 of the screen in colour 9 (blue and intensity planes).
    m.plane[0][0] = m.plane[3][0] = 0x80;
    EXPECT_EQ(compose(m)[0], reg.shown) << int(reg.r) << "," << int(reg.g) << "," << int(reg.b);
  }
}

TEST(Compose, PlanesWeighColourNumbers) {
  Machine m;
  m.graphics_display = true;
  for (int i = 0; i < 16; ++i) m.palette[i][0] = m.palette[i][1] = m.palette[i][2] = static_cast<uint8_t>(i);
  // Line 399, byte column 79: the last eight pixels, colours 0..7 then 8..15
  // packed as blue 1, red 2, green 4, intensity 8, most significant bit left.
  const int o = 399 * 80 + 79;
  m.plane[0][o] = 0b01010101;
  m.plane[1][o] = 0b00110011;
  m.plane[2][o] = 0b00001111;
  m.plane[3][o] = 0b11110000;
  const std::vector<uint32_t> frame = compose(m);
  const int want[8] = {8, 9, 10, 11, 4, 5, 6, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(frame[399 * SCREEN_W + 632 + i], want[i] * 0x111111u) << i;
  EXPECT_EQ(frame[398 * SCREEN_W + 632], 0u);
}

// The display shows eight-dot cells: a box of heavy corners and lines is one
// closed outline two dots wide, with nothing sticking out.
TEST(Compose, BoxDrawingJoins) {
  struct {
    const char* rows[3];
    int lo, hi, thick;  // outline on dots lo..hi, thick dots wide
  } boxes[] = {
      {{"┏━┓", "┃　┃", "┗━┛"}, 7, 40, 2},
      {{"┌─┐", "│　│", "└─┘"}, 7, 39, 1},
  };
  for (const auto& box : boxes) {
    Machine m;
    for (int y = 0; y < 3; ++y) put_text(m, 0, y, box.rows[y]);
    const std::vector<uint32_t> frame = compose(m);
    auto on_line = [&](int v) { return (v >= box.lo && v < box.lo + box.thick) || (v > box.hi - box.thick && v <= box.hi); };
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 48; ++x) {
        const bool in_span = x >= box.lo && x <= box.hi && y >= box.lo && y <= box.hi;
        const bool want = in_span && (on_line(x) || on_line(y));
        ASSERT_EQ(frame[y * SCREEN_W + x] == WHITE, want) << box.rows[0] << " dot " << x << "," << y;
      }
  }
}

// A screen of random text (mostly real characters, some random words and
// attributes) over a random picture.
void fill_random(Machine& m, std::mt19937& rng, bool display) {
  for (auto& b : m.text_code) b = static_cast<uint8_t>(rng());
  for (auto& b : m.text_attr) b = static_cast<uint8_t>(rng());
  // Mostly real characters: half-width codes and both halves of JIS codes.
  for (int y = 0; y < TEXT_ROWS; ++y)
    for (int x = 0; x + 1 < TEXT_COLS; x += 2) {
      const uint8_t j1 = static_cast<uint8_t>(0x21 + rng() % 94), j2 = static_cast<uint8_t>(0x21 + rng() % 94);
      if (rng() % 4 == 0) continue;  // keep the random words
      put_word(m, x, y, jis_left_cell(j1, j2), m.cell_attr(x, y));
      put_word(m, x + 1, y, rng() % 8 ? jis_right_cell(j1, j2) : static_cast<uint16_t>(rng() % 256), m.cell_attr(x + 1, y));
    }
  for (auto& p : m.plane)
    for (auto& b : p) b = static_cast<uint8_t>(rng());
  for (auto& e : m.palette)
    for (auto& c : e) c = static_cast<uint8_t>(rng() % 128);
  m.graphics_display = display;
}

std::vector<uint32_t> compose_portable(const Machine& m) {
  std::vector<uint32_t> frame(SCREEN_W * SCREEN_H, 0xDEADBEEF);
  compose_frame_portable(m, frame.data());
  return frame;
}

std::vector<uint32_t> frame_of(const Composer& c) { return {c.frame(), c.frame() + SCREEN_W * SCREEN_H}; }

// Each way of composing this processor has, portable last.
struct PathName {
  ComposePath path;
  const char* name;
};

std::vector<PathName> paths() {
  std::vector<PathName> all;
  for (const PathName& p : {PathName{ComposePath::best, "best"}, PathName{ComposePath::avx512, "AVX-512"},
                            PathName{ComposePath::avx2, "AVX2"}, PathName{ComposePath::portable, "portable"}})
    if (compose_path_available(p.path)) all.push_back(p);
  return all;
}

TEST(Compose, PortableIsAlwaysThere) {
  EXPECT_TRUE(compose_path_available(ComposePath::best));
  EXPECT_TRUE(compose_path_available(ComposePath::portable));
}

TEST(Compose, VectorPathMatchesPortable) {
  std::mt19937 rng(1234);
  for (bool display : {true, false}) {
    Machine m;
    fill_random(m, rng, display);
    const std::vector<uint32_t> portable = compose_portable(m);
    EXPECT_EQ(compose(m), portable) << "display " << display;
    // A front-end's kept frame, on every path, shows the same.
    for (const PathName& path : paths()) {
      Composer c(path.path);
      EXPECT_FALSE(c.update(m).empty());
      EXPECT_EQ(frame_of(c), portable) << "display " << display << " path " << path.name;
    }
  }
}

// Every pixel of every cell of a random screen shows the text colour exactly
// where the cell's own mask has it, wherever in its group of cells it lies:
// the frame from nothing, and a kept frame after some cells' codes changed.
// (This holds each path's masks, prepared or made as it composes, to
// cell_mask.)
void expect_cells_follow_masks(const Machine& m, const std::vector<uint32_t>& frame, const char* what) {
  std::vector<uint32_t> behind(SCREEN_W * SCREEN_H);
  Machine plain = m;
  std::memset(plain.text_attr, 0, sizeof plain.text_attr);  // all secret: the picture alone
  compose_frame_portable(plain, behind.data());
  for (int y = 0; y < TEXT_ROWS; ++y)
    for (int x = 0; x < TEXT_COLS; ++x) {
      uint8_t mask[16];
      cell_mask(m, x, y, mask);
      const uint32_t ink = text_rgb(attr_color(m.text_attr[cell_offset(x, y)]));
      for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 8; ++b) {
          const size_t at = static_cast<size_t>(y * 16 + r) * SCREEN_W + x * 8 + b;
          const bool set = (mask[r] >> (7 - b) & 1) != 0;
          ASSERT_EQ(frame[at], set ? ink : behind[at]) << what << ": cell " << x << "," << y << " pixel " << b << "," << r;
        }
    }
}

TEST(Compose, CellsFollowTheirMasks) {
  std::mt19937 rng(77);
  Machine m;
  fill_random(m, rng, true);
  expect_cells_follow_masks(m, compose_portable(m), "from nothing");
  for (const PathName& path : paths()) {
    Composer c(path.path);
    c.update(m);
    Machine changed = m;
    // One cell in each group of some rows, every cell of another, a lone cell.
    for (int x = 0; x < TEXT_COLS; x += 9) put_word(changed, x, 2, static_cast<uint16_t>('A' + x % 26), 0xE1);
    for (int x = 0; x < TEXT_COLS; ++x) put_word(changed, x, 5, static_cast<uint16_t>('a' + x % 26), 0x41);
    put_word(changed, 79, 24, '#', 0x85);
    changed.touch_text();
    c.update(changed);
    expect_cells_follow_masks(changed, frame_of(c), path.name);
  }
}

// Composing only what changed since the last frame gives the frame that
// composing everything gives, after each kind of change a screen sees.
TEST(Compose, ChangedRowsOnlyMatchEverything) {
  struct Case {
    const char* what;
    void (*change)(Machine& m);
    int first, last;  // pixel rows the update must compose again; -1: all, -2: some
  };
  const Case cases[] = {
      {"nothing", [](Machine&) {}, 0, 0},
      {"console text on row 7",
       [](Machine& m) {
         m.console_locate(30, 7);
         m.console_write("SCORE 1500");
       },
       7 * 16, 8 * 16},
      {"text memory written without a touch", [](Machine& m) { put_text(m, 0, 24, "ＴＯＲＶＡ"); }, 24 * 16, 25 * 16},
      {"attribute only (reverse) on rows 2 and 5",
       [](Machine& m) {
         m.text_attr[cell_offset(3, 2)] ^= ATTR_REVERSE;
         m.text_attr[cell_offset(79, 5)] ^= ATTR_REVERSE;
       },
       2 * 16, 6 * 16},
      // Only the changed cells are composed again: the ends of a row and
      // cells either side of where one compared word meets the next.
      {"first and last cell of row 11",
       [](Machine& m) {
         m.text_attr[cell_offset(0, 11)] ^= ATTR_REVERSE;
         m.text_attr[cell_offset(79, 11)] ^= ATTR_UNDERLINE;
       },
       11 * 16, 12 * 16},
      {"cells 3 and 4 of row 0", [](Machine& m) { put_text(m, 3, 0, "ab"); }, 0, 16},
      {"the right half of a full-width pair", [](Machine& m) { m.text_code[cell_offset(41, 20)] ^= 0x01; }, 20 * 16,
       21 * 16},
      {"a cell and the planes below another cell of row 9",
       [](Machine& m) {
         m.text_attr[cell_offset(60, 9)] ^= ATTR_REVERSE;
         m.plane[1][150 * 80 + 2] ^= 0xFF, m.touch();
       },
       9 * 16, 10 * 16},
      {"console scroll",
       [](Machine& m) {
         m.console_locate(0, 22);
         m.console_write("\r\n\r\n\r\n");
       },
       -2, -2},
      // The console names the rows it writes; each of its ways of writing
      // must name all of them.
      {"console erases row 12 from the cursor", [](Machine& m) { m.console_locate(40, 12), m.console_write("\x1b[K"); },
       12 * 16, 13 * 16},
      {"console erases row 3 up to the cursor", [](Machine& m) { m.console_locate(5, 3), m.console_write("\x1b[1K"); },
       3 * 16, 4 * 16},
      {"console erases from row 20 on", [](Machine& m) { m.console_locate(10, 20), m.console_write("\x1b[J"); }, 20 * 16,
       SCREEN_H},
      {"console erases up to row 1", [](Machine& m) { m.console_locate(70, 1), m.console_write("\x1b[1J"); }, 0, 2 * 16},
      {"console clears the screen", [](Machine& m) { m.console_write("\x1b[2J"); }, -1, -1},
      {"console text wrapping onto row 15",
       [](Machine& m) {
         m.console_locate(78, 14);
         m.console_write("wrap");
       },
       14 * 16, 16 * 16},
      // Text written outside the console and announced without its rows:
      // every row is looked at, the console's rows too.
      {"console text on row 2, text memory on row 17 touched anywhere",
       [](Machine& m) {
         m.console_locate(0, 2);
         m.console_write("HI");
         put_text(m, 8, 17, "ab");
         m.touch_text();
       },
       2 * 16, 18 * 16},
      {"text memory on row 22, then another change (a screen put back)",
       [](Machine& m) {
         put_text(m, 8, 22, "ab");
         m.touch();
       },
       22 * 16, 23 * 16},
      {"text memory on row 13, its row named", [](Machine& m) { put_text(m, 8, 13, "ab"), m.touch_text_rows(13, 13); },
       13 * 16, 14 * 16},
      {"palette", [](Machine& m) { m.palette[5][1] = m.palette[5][1] >= 8 ? 0 : 15, m.touch(); }, -1, -1},
      {"palette written as it was", [](Machine& m) { m.touch(); }, 0, 0},
      {"plane bytes on line 154", [](Machine& m) { m.plane[2][154 * 80 + 25] ^= 0x5A, m.touch(); }, 9 * 16, 10 * 16},
      {"graphics off", [](Machine& m) { m.graphics_display = false, m.touch(); }, -1, -1},
      {"a new picture in every plane",
       [](Machine& m) {
         for (auto& p : m.plane)
           for (auto& b : p) b = static_cast<uint8_t>(b * 7 + 1);
         m.touch();
       },
       -1, -1},
  };
  for (const Case& c : cases)
    for (const PathName& path : paths()) {
      std::mt19937 rng(77);
      Machine m;
      fill_random(m, rng, true);
      Composer composer(path.path);
      composer.update(m);
      c.change(m);
      const Composer::Rows rows = composer.update(m);
      const std::string what = std::string(c.what) + " (" + path.name + ")";
      EXPECT_EQ(frame_of(composer), compose_portable(m)) << what;
      if (c.first >= 0) {
        EXPECT_EQ(rows.first, c.first) << what;
        EXPECT_EQ(rows.last, c.last) << what;
      } else if (c.first == -2) {
        EXPECT_LT(rows.first, rows.last) << what;  // the rows that moved
      } else {
        EXPECT_EQ(rows.first, 0) << what;
        EXPECT_EQ(rows.last, SCREEN_H) << what;
      }
      EXPECT_TRUE(composer.update(m).empty()) << what << ": then nothing is left to do";
      composer.invalidate();
      EXPECT_EQ(composer.update(m).last, SCREEN_H) << what << ": after invalidate, everything";
    }
}

// A row's cells changed again and again, each update from the last: the
// kept glyph lines follow the codes, whatever the attributes do meanwhile.
TEST(Compose, KeptGlyphsFollowEachChange) {
  struct Step {
    const char* what;
    void (*change)(Machine& m);
  };
  const Step steps[] = {
      {"text across two groups of cells", [](Machine& m) { put_text(m, 6, 6, "ABCDEF", 0xE1); }},
      {"reverse, attributes only",
       [](Machine& m) {
         for (int x = 6; x < 12; ++x) m.text_attr[cell_offset(x, 6)] ^= ATTR_REVERSE;
       }},
      {"cell 7 secret", [](Machine& m) { m.text_attr[cell_offset(7, 6)] &= static_cast<uint8_t>(~ATTR_VISIBLE); }},
      {"cell 7 shown again", [](Machine& m) { m.text_attr[cell_offset(7, 6)] |= ATTR_VISIBLE; }},
      {"underline and vertical line on cell 8",
       [](Machine& m) { m.text_attr[cell_offset(8, 6)] |= ATTR_UNDERLINE | ATTR_VLINE; }},
      {"cell 9's code, its attribute kept", [](Machine& m) { m.text_code[cell_offset(9, 6)] = 'z'; }},
      {"then cell 9's attribute alone", [](Machine& m) { m.text_attr[cell_offset(9, 6)] ^= ATTR_REVERSE | 0x40; }},
      {"a full-width pair over cells 8 and 9", [](Machine& m) { put_text(m, 8, 6, "漢", 0xC1); }},
      {"its left half written over", [](Machine& m) { put_word(m, 8, 6, 'q', 0xA5); }},
      {"the last cell of the row", [](Machine& m) { put_word(m, 79, 6, jis_right_cell(0x24, 0x22), 0x45); }},
      {"the colours alone", [](Machine& m) {
         for (int x = 0; x < TEXT_COLS; ++x) m.text_attr[cell_offset(x, 6)] ^= 0xE0;
       }},
  };
  for (const PathName& path : paths()) {
    std::mt19937 rng(5);
    Machine m;
    fill_random(m, rng, true);
    Composer composer(path.path);
    composer.update(m);
    for (const Step& step : steps) {
      step.change(m);
      composer.update(m);
      ASSERT_EQ(frame_of(composer), compose_portable(m)) << step.what << " (" << path.name << ")";
    }
  }
}

}  // namespace
}  // namespace machine
