// What the terminal front-end sends for the text screen: each kind of cell
// as its bytes, and only the cells that changed.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "frontend/terminal/term_cells.h"
#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/marks.h"

namespace {

using frontend::term::Cell;
using frontend::term::CellOptions;
using frontend::term::ColorMode;
using frontend::term::Pen;
using frontend::term::Screen;

// Private mode 2026, synchronized update: a terminal that knows it shows what comes between the
// two sequences in one go. The tests compare the brackets too, so output that strays outside them
// fails.
constexpr const char* BEGIN = "\x1b[?2026h";
constexpr const char* END = "\x1b[?2026l";

// The bytes that bring a terminal showing `before` to `after`, the pen
// starting unknown.
std::string diff(const machine::Machine& before, const machine::Machine& after, CellOptions opt = {}) {
  auto a = std::make_unique<Screen>();
  auto b = std::make_unique<Screen>();
  frontend::term::build_screen(before, opt, *a);
  frontend::term::build_screen(after, opt, *b);
  // With no colours known to the pen, the first cell sent has to set the ones it shows. That is
  // why the expected strings below carry a colour sequence right after the first cursor move.
  Pen pen;
  std::string out;
  // The two zeros are the column and row offsets of the screen inside the terminal; the
  // full-redraw test passes 3 and 1 instead.
  frontend::term::encode_diff(a.get(), *b, opt.mode, 0, 0, pen, out);
  return out;
}

void print_at(machine::Machine& m, int x, int y, const char* sjis) {
  // Columns and rows count from 0 here but from 1 in the terminal's cursor moves: (10, 3) is
  // expected as ESC [4;11H.
  m.console_locate(x, y);
  // The console interprets these bytes, so a string may carry colour sequences such as ESC [31m
  // beside its Shift JIS text. A NUL byte would cut it short.
  m.console_write(sjis, std::strlen(sjis));
}

// Upper eight pixel rows of cell (x, y) in colour index 1, the lower eight
// in index 0.
void paint_upper_half(machine::Machine& m, int x, int y) {
  for (int line = y * 16; line < y * 16 + 8; ++line) m.plane[0][line * 80 + x] = 0xFF;
}

struct CellCase {
  const char* name;
  ColorMode mode;
  // Set for a terminal that draws box characters two columns wide. The expected output then has
  // the character alone, where a narrow terminal also needs a horizontal line in the second cell.
  bool ambiguous_wide;
  bool graphics;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they work
  // on is the machine they are given.
  void (*draw)(machine::Machine&);
  std::string expected;  // between the synchronized-update brackets
};

TEST(TerminalCells, EachKindOfCellIsSentAsItsEscapeSequence) {
  const CellCase cases[] = {
      {"normal: the glyph in its text colour", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x1b[31mA"); },
       "\x1b[4;11H\x1b[38;2;255;0;0;48;2;0;0;0mA"},
      {"normal, 256 colours", ColorMode::COLOR256, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x1b[31mA"); }, "\x1b[4;11H\x1b[38;5;196;48;5;16mA"},
      {"reverse video: the colour behind the glyph", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x1b[42mA"); },
       "\x1b[4;11H\x1b[38;2;0;0;0;48;2;0;255;0mA"},
      {"reverse-video blank: a solid block of the colour", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 0, 0, "\x1b[44m "); }, "\x1b[1;1H\x1b[48;2;0;0;255m "},
      {"full-width: the character itself over both cells", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x82\xa0"); },
       "\x1b[4;11H\x1b[38;2;255;255;255;48;2;0;0;0m\xe3\x81\x82"},
      {"box drawing with a rightward arm fills both cells", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x86\xb1"); },
       "\x1b[4;11H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x94\x8f\xe2\x94\x81"},  // ┏━
      {"box drawing without one leaves the second cell blank", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x86\xb5"); },
       "\x1b[4;11H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x94\x93"},  // ┓
      {"thin horizontal line runs on", ColorMode::TRUECOLOR, false, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x86\xa2"); },
       "\x1b[4;11H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x94\x80\xe2\x94\x80"},  // ──
      {"box drawing in a terminal that draws it wide", ColorMode::TRUECOLOR, true, false,
       [](machine::Machine& m) { print_at(m, 10, 3, "\x86\xb1"); },
       "\x1b[4;11H\x1b[38;2;255;255;255;48;2;0;0;0m\xe2\x94\x8f"},
      {"picture through a blank cell: upper and lower halves", ColorMode::TRUECOLOR, false, true,
       [](machine::Machine& m) { paint_upper_half(m, 5, 2); },
       "\x1b[3;6H\x1b[38;2;255;0;0;48;2;0;0;0m\xe2\x96\x80"},  // ▀
      {"picture through the halves of a full-width blank", ColorMode::TRUECOLOR, false, true,
       [](machine::Machine& m) {
         // The blank covers columns 4 and 5 while the picture lies under column 5 alone. The
         // expected move goes straight to column 6 counted from 1, so the left half, which did not
         // change, is not sent.
         print_at(m, 4, 2, "\x81\x40");  // "　"
         paint_upper_half(m, 5, 2);
       },
       "\x1b[3;6H\x1b[38;2;255;0;0;48;2;0;0;0m\xe2\x96\x80"},
      {"glyph over the picture: its background is the picture's average", ColorMode::TRUECOLOR, false, true,
       [](machine::Machine& m) {
         // The picture under the letter is half red 255 and half 0. The average, 127.5, is
         // expected rounded up to 128.
         print_at(m, 5, 2, "A");
         paint_upper_half(m, 5, 2);
       },
       "\x1b[3;6H\x1b[38;2;255;255;255;48;2;128;0;0mA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    machine::Machine before, after;
    // Both machines get the same display switch and palette, so that the difference between them
    // is what draw() did and nothing else.
    for (auto* m : {&before, &after}) {
      m->graphics_display = c.graphics;
      m->palette[1][0] = 15;  // index 1 red
    }
    c.draw(after);
    CellOptions opt;
    opt.mode = c.mode;
    opt.ambiguous_wide = c.ambiguous_wide;
    EXPECT_EQ(diff(before, after, opt), std::string(BEGIN) + c.expected + END);
  }
}

TEST(TerminalCells, AnUnchangedScreenSendsNothing) {
  machine::Machine m;
  print_at(m, 0, 0, "\x86\xb1\x86\xa3\x1b[33mScore\x82\xa0");
  m.graphics_display = true;
  m.palette[3][1] = 9;
  // Scatters bytes over the four planes in turn. The highest offset is 3999 * 7 = 27993, inside
  // the 32000 bytes (80 x 400) of a plane.
  for (int i = 0; i < 4000; ++i) m.plane[i % 4][i * 7] = static_cast<uint8_t>(i);
  for (ColorMode mode : {ColorMode::TRUECOLOR, ColorMode::COLOR256}) {
    CellOptions opt;
    opt.mode = mode;
    // Empty means without the brackets as well: an idle screen costs no output at all.
    EXPECT_EQ(diff(m, m, opt), "");
  }
}

TEST(TerminalCells, OnlyChangedCellsAreSentAndThePenIsReused) {
  machine::Machine before, after;
  // The texts differ in their eighth character, at column 60 + 7 = 67, which the terminal counts
  // as 68.
  print_at(before, 60, 7, "TIME= 59");
  print_at(after, 60, 7, "TIME= 58");
  // Same colours as the digit, so no new colour sequence is expected. The b needs no move either,
  // since the cursor already stands there after the a.
  print_at(after, 62, 9, "ab");
  // The digit alone; then the two letters in one colour run.
  EXPECT_EQ(diff(before, after),
            std::string(BEGIN) + "\x1b[8;68H\x1b[38;2;255;255;255;48;2;0;0;0m8\x1b[10;63Hab" + END);
}

TEST(TerminalCells, ANearbyCellIsReachedByMovingRight) {
  machine::Machine before, after;
  print_at(after, 10, 0, "a");
  // After the a the cursor stands at column 11, so two steps right reach column 13. The short
  // relative move is expected in place of a full address.
  print_at(after, 13, 0, "b");
  EXPECT_EQ(diff(before, after), std::string(BEGIN) + "\x1b[1;11H\x1b[38;2;255;255;255;48;2;0;0;0ma\x1b[2Cb" + END);
}

TEST(TerminalCells, ChangingHalfAWideCharacterRedrawsBothCells) {
  machine::Machine before, after;
  print_at(before, 10, 0, "\x82\xa0");  // あ over 10..11
  print_at(after, 10, 0, "\x82\xa0");
  // Overwriting the right half destroys the whole character, so column 10 changes too although
  // nothing was printed there.
  print_at(after, 11, 0, "x");  // the right half overwritten
  // The left half, now alone, and the x are both sent.
  const std::string out = diff(before, after);
  EXPECT_NE(out.find("\x1b[1;11H"), std::string::npos) << out;
  EXPECT_NE(out.find("x"), std::string::npos) << out;
  // The wide character must not be sent again: it would cover the x.
  EXPECT_EQ(out.find("\xe3\x81\x82"), std::string::npos) << out;
}

TEST(TerminalCells, AFullRedrawDrawsEveryCellAndLeavesThePenWhereItStopped) {
  machine::Machine m;
  auto screen = std::make_unique<Screen>();
  frontend::term::build_screen(m, {}, *screen);
  Pen pen;
  std::string out;
  // A null previous screen means nothing is known of what the terminal shows, so all cells are
  // sent. With offsets 3 and 1 the top-left cell lands on row 2, column 4, and the last of the 25
  // rows on row 26.
  frontend::term::encode_diff(nullptr, *screen, ColorMode::TRUECOLOR, 3, 1, pen, out);
  // One move to the top-left (offset by the centring), then 25 rows of
  // blanks with a move at the start of each.
  EXPECT_EQ(out.find("\x1b[2;4H"), std::string(BEGIN).size());
  EXPECT_NE(out.find("\x1b[26;4H"), std::string::npos);
  // The caller keeps the pen between calls, so it must end up holding the colour last sent, here
  // black, for the next diff to build on.
  EXPECT_EQ(pen.bg, 0);
}

// A screen kept row by row follows each kind of change as a screen built
// whole does, and builds again only the rows the change reached.
TEST(TerminalCells, AKeptScreenBuildsAgainTheRowsAChangeReaches) {
  using frontend::term::ALL_ROWS;
  struct Case {
    const char* name;
    void (*change)(machine::Machine&);
    // Bit y stands for text row y; 25 rows fit in the 32 bits.
    uint32_t rows;  // built again
  };
  auto row_bit = [](int y) { return 1u << y; };
  // The cases for row 9 work on the text printed in the loop below: あ at columns 20-21, ab at
  // 22-23, a blank, cd at 25-26, │ at 27-28, ─ at 29-30, a blank at 31, ef at 32-33 and 黒 at
  // 34-35. Moving that text means moving the columns here.
  const Case cases[] = {
      {"nothing", [](machine::Machine&) {}, 0},
      {"text", [](machine::Machine& m) { print_at(m, 60, 7, "TIME= 58"); }, row_bit(7)},
      {"an attribute alone", [](machine::Machine& m) { m.text_attr[machine::cell_offset(3, 4)] ^= 0x20; }, row_bit(4)},
      {"text on two rows", [](machine::Machine& m) { print_at(m, 79, 2, "ab"); }, row_bit(2) | row_bit(3)},
      // Part of a row built again: a character's two halves and a box
      // line carried on reach the cells beside the change.
      {"the right half of a wide character", [](machine::Machine& m) { print_at(m, 21, 9, "x"); }, row_bit(9)},
      {"the left half of a wide character", [](machine::Machine& m) { print_at(m, 20, 9, "x"); }, row_bit(9)},
      {"a wide character over narrow ones", [](machine::Machine& m) { print_at(m, 25, 9, "\x82\xa2"); }, row_bit(9)},
      {"a wide character one column on", [](machine::Machine& m) { print_at(m, 21, 9, "\x82\xa0"); }, row_bit(9)},
      {"a box line's neighbour", [](machine::Machine& m) { print_at(m, 31, 9, "y"); }, row_bit(9)},
      {"a box line into another",
       [](machine::Machine& m) { print_at(m, 30, 9, "\x84\xaa"); }, row_bit(9)},
      {"the row's first and last cells",
       [](machine::Machine& m) {
         print_at(m, 0, 9, "\x82\xa0");
         // One character in column 79 stays within row 9. It takes a second one, as in the case of
         // text on two rows, to reach the next row.
         print_at(m, 79, 9, "z");
       },
       row_bit(9)},
      {"a cell's attribute beside a wide character",
       [](machine::Machine& m) { m.text_attr[machine::cell_offset(22, 9)] ^= 0x04; }, row_bit(9)},
      {"the planes under one row, announced",
       [](machine::Machine& m) {
         m.plane[2][(5 * 16 + 3) * 80 + 40] = 0x0F;
         // Writes straight into the planes are followed by touch(); the text, attribute and
         // palette cases are expected to be noticed without it.
         m.touch();
       },
       row_bit(5)},
      {"the planes under two rows",
       [](machine::Machine& m) {
         m.plane[0][(24 * 16 + 15) * 80 + 79] ^= 0xFF;
         m.plane[3][0] ^= 0x01;
         m.touch();
       },
       row_bit(0) | row_bit(24)},
      {"the palette", [](machine::Machine& m) { m.palette[1][2] = 7; }, ALL_ROWS},
      {"the display off", [](machine::Machine& m) { m.graphics_display = false; }, ALL_ROWS},
  };
  for (const ColorMode mode : {ColorMode::TRUECOLOR, ColorMode::COLOR256})
    for (const bool marks : {false, true})
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (marks ? ", marks" : "") + (mode == ColorMode::COLOR256 ? ", 256" : ""));
        // Machine, cache and screens are new for each combination, so no case starts from rows
        // another one built.
        machine::Machine m;
        print_at(m, 60, 7, "TIME= 59");
        // あ, narrow text, │ and ─ (box lines) and 黒 on one row.
        print_at(m, 20, 9, "\x82\xa0" "ab cd\x84\xa0\x84\x9f ef\x8d\x95");
        print_at(m, 10, 5, "\x1b[34m\x81\xa1\x1b[32m\x81\xa1");  // two blocks: marks
        m.graphics_display = true;
        m.palette[1][0] = 15;
        for (int i = 0; i < 32000; i += 37) m.plane[i % 4][i] = static_cast<uint8_t>(i * 13);
        CellOptions opt;
        opt.mode = mode;
        frontend::term::ScreenCache cache;
        auto kept = std::make_unique<Screen>(), whole = std::make_unique<Screen>();
        // The first update has no earlier state to compare with and must build the whole screen,
        // even for the case that then changes nothing.
        EXPECT_EQ(cache.update(m, opt, marks, *kept), ALL_ROWS);
        c.change(m);
        EXPECT_EQ(cache.update(m, opt, marks, *kept), c.rows);
        // The reference is built from scratch after the change, with the marks added by hand
        // because build_screen() takes no argument for them. Comparing all cells also catches a
        // row that was wrongly left alone.
        frontend::term::build_screen(m, opt, *whole);
        if (marks) frontend::term::apply_marks(m, opt.mode, *whole);
        for (int y = 0; y < machine::TEXT_ROWS; ++y)
          for (int x = 0; x < machine::TEXT_COLS; ++x)
            ASSERT_TRUE(kept->cells[y][x] == whole->cells[y][x]) << x << "," << y;
        // Options and marks are part of what a row is made of.
        opt.ambiguous_wide = !opt.ambiguous_wide;
        EXPECT_EQ(cache.update(m, opt, marks, *kept), ALL_ROWS);
        // The options stay as flipped just above, so the marks are the one thing that differs from
        // the previous update.
        EXPECT_EQ(cache.update(m, opt, !marks, *kept), ALL_ROWS);
      }
}

TEST(TerminalCells, TrueColourFallsBackToTheNearestOf256) {
  // Entries 16 to 231 are a 6 x 6 x 6 cube with levels 00, 5F, 87, AF, D7, FF: 5F87AF is 16 + 36 *
  // 1 + 6 * 2 + 3 = 67. From 232 on come greys in steps of 10 from 8: 0x80 = 8 + 10 * 12 gives
  // 244.
  struct {
    uint32_t rgb;
    int index;
  } cases[] = {
      {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x00FF00, 46},
      {0x0000FF, 21},  {0x808080, 244}, {0x5F87AF, 67},  {0x121212, 233},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::term::nearest_256(c.rgb), c.index) << std::hex << c.rgb;
}

}  // namespace

namespace {

TEST(TerminalMarks, EachBlockColourShowsItsMarkOnItsColour) {
  machine::Machine m;
  // ■ in each of the seven colours, and a □ cursor that gets none.
  for (int c = 1; c <= 7; ++c) {
    const std::string esc = "\x1b[" + std::to_string(30 + c) + "m\x81\xA1";
    // Blocks start at columns 4, 8, up to 28 and are two cells wide, which leaves two untouched
    // cells between neighbours.
    print_at(m, c * 4, 2, esc.c_str());
  }
  print_at(m, 40, 2, "\x81\xA0");
  auto plain = std::make_unique<Screen>();
  auto marked = std::make_unique<Screen>();
  frontend::term::build_screen(m, {}, *plain);
  frontend::term::build_screen(m, {}, *marked);
  frontend::term::apply_marks(m, ColorMode::TRUECOLOR, *marked);
  std::set<int> colours;
  for (int n = 1; n <= 7; ++n) {
    const int x = n * 4;
    // The machine's own colour number is looked up, since it need not equal n; the set at the end
    // shows that the seven blocks give seven different numbers.
    const int c = machine::block_color_at(m, x, 2);
    colours.insert(c);
    SCOPED_TRACE(c);
    const Cell& l = marked->cells[2][x];
    const Cell& r = marked->cells[2][x + 1];
    EXPECT_EQ(l.ch, static_cast<char32_t>(machine::mark_text(c)[0]));
    EXPECT_EQ(r.ch, static_cast<char32_t>(machine::mark_text(c)[1]));
    EXPECT_EQ(l.bg, plain->cells[2][x].fg);  // the block's own colour behind
    // The wide block becomes two narrow cells, one for each character of the mark. A width left at
    // 2 would make the first character cover the second.
    EXPECT_EQ(l.width, 1);
    EXPECT_EQ(r.width, 1);
  }
  // Everything else as without marks.
  for (int y = 0; y < machine::TEXT_ROWS; ++y)
    for (int x = 0; x < machine::TEXT_COLS; ++x)
      if (y != 2 || x % 4 > 1 || x < 4 || x > 29) {
        // The cells left out are the blocks' own, columns 4-5 to 28-29 of row 2. The □ at column
        // 40 is compared, which proves that it gets no mark.
        EXPECT_EQ(marked->cells[y][x], plain->cells[y][x]) << x << "," << y;
      }
  EXPECT_EQ(colours, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
}

using frontend::term::delta_e;
using frontend::term::rgb_of_256;

TEST(TerminalColours, TheTableOf256) {
  const std::pair<int, uint32_t> cases[] = {
      {16, 0x000000}, {21, 0x0000FF}, {67, 0x5F87AF}, {196, 0xFF0000}, {231, 0xFFFFFF}, {232, 0x080808}, {255, 0xEEEEEE},
  };
  for (auto [i, rgb] : cases) EXPECT_EQ(rgb_of_256(static_cast<uint8_t>(i)), rgb) << i;
  // The scale puts black and white 100 apart; the tolerance allows for floating-point rounding.
  EXPECT_NEAR(delta_e(0x000000, 0xFFFFFF), 100.0, 0.01);
  EXPECT_EQ(delta_e(0x5F87AF, 0x5F87AF), 0.0);
}

// Where plain RGB distance picked a grey for a dark violet or a dull green,
// the perceptual distance keeps the hue.
TEST(TerminalColours, NearestByPerceptualDistance) {
  const struct {
    uint32_t rgb;
    int rgb_pick;  // what RGB distance chose
    int index;
  } cases[] = {
      {0x302050, 237, 60}, {0x3C2864, 238, 53}, {0x506040, 239, 65}, {0x204020, 235, 237}, {0x6A5ACD, 62, 62},
  };
  for (const auto& c : cases) EXPECT_EQ(frontend::term::nearest_256(c.rgb), c.index) << std::hex << c.rgb;
  // And no other entry is nearer, over a grid of colours.
  for (uint32_t r = 0; r < 256; r += 51)
    for (uint32_t g = 0; g < 256; g += 51)
      for (uint32_t b = 0; b < 256; b += 17) {
        const uint32_t rgb = r << 16 | g << 8 | b;
        const double best = delta_e(rgb, rgb_of_256(frontend::term::nearest_256(rgb)));
        // Starts at 16 because terminals let users recolour the first sixteen entries, so their
        // colours cannot be relied on. The small margin lets ties and rounding pass.
        for (int i = 16; i < 256; ++i)
          ASSERT_LE(best, delta_e(rgb, rgb_of_256(static_cast<uint8_t>(i))) + 1e-9) << std::hex << rgb << " " << i;
      }
}

// The picture's 2 x 2 dither: none for a colour the table holds; between
// two greys, half and half; every 2 x 2 patch holds `level` of entry b.
TEST(TerminalColours, OrderedDitherBetweenNearEntries) {
  EXPECT_EQ(frontend::term::dither_256(0x5F87AF).level, 0);
  EXPECT_EQ(frontend::term::dither_256(0x000000).level, 0);
  const auto grey = frontend::term::dither_256(0x0D0D0D);  // between 08 and 12h
  // 0x0D is 13, midway between the greys 8 and 18, so two of the four pixels take each entry.
  EXPECT_EQ(grey.level, 2);
  // Which of the two greys is a and which is b is left open, hence min and max.
  EXPECT_EQ(std::min(grey.a, grey.b), 232);
  EXPECT_EQ(std::max(grey.a, grey.b), 233);
  for (uint32_t rgb : {0x0D0D0Du, 0x302050u, 0x8FB0D8u, 0xE8A0B8u}) {
    const auto d = frontend::term::dither_256(rgb);
    // Four neighbouring patches, at offsets 0 and 2 each way, show that the pattern repeats every
    // two pixels.
    for (int oy = 0; oy < 4; oy += 2)
      for (int ox = 0; ox < 4; ox += 2) {
        int bs = 0;
        for (int y = oy; y < oy + 2; ++y)
          for (int x = ox; x < ox + 2; ++x) {
            const uint8_t e = frontend::term::dithered_256(rgb, x, y);
            EXPECT_TRUE(e == d.a || e == d.b) << std::hex << rgb;
            // With a and b equal, no pixel counts as b, which agrees with level 0.
            bs += e == d.b && d.b != d.a;
          }
        EXPECT_EQ(bs, d.level) << std::hex << rgb;
      }
    // Only where the mix is nearer than the nearest entry alone.
    if (d.level != 0) {
      uint32_t mix = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t ca = rgb_of_256(d.a) >> shift & 0xFF, cb = rgb_of_256(d.b) >> shift & 0xFF;
        // Mean of each channel weighted by level out of 4, the 2 rounding to nearest. For the grey
        // above: (8 * 2 + 18 * 2 + 2) / 4 = 13.
        mix |= ((ca * (4 - d.level) + cb * d.level + 2) / 4) << shift;
      }
      EXPECT_LT(delta_e(rgb, mix), delta_e(rgb, rgb_of_256(frontend::term::nearest_256(rgb)))) << std::hex << rgb;
    }
  }
}

// Half-blocks of the picture in 256 colours carry the dither; text cells'
// backgrounds take the nearest entry.
TEST(TerminalColours, PictureHalvesAreDitheredTextIsNot) {
  machine::Machine m;
  m.graphics_display = true;
  for (auto& b : m.plane[0]) b = 0xFF;  // colour 1 everywhere: a dark violet
  m.palette[1][0] = 3;
  m.palette[1][1] = 2;
  m.palette[1][2] = 5;
  // Read back from the machine, so the test does not depend on how palette levels become RGB.
  const uint32_t shown = machine::palette_rgb(m, 1);
  const auto d = frontend::term::dither_256(shown);
  // A colour the table matched well enough alone would have level 0, and the check for two entries
  // below would then mean nothing.
  ASSERT_NE(d.level, 0) << std::hex << shown;
  print_at(m, 40, 10, "A");
  auto screen = std::make_unique<Screen>();
  frontend::term::build_screen(m, CellOptions{ColorMode::COLOR256, false}, *screen);
  std::set<uint32_t> seen;
  // Each cell shows two half-blocks, one above the other, so 2 x 2 cells cover a patch of the
  // dither at least once and both entries must turn up.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const Cell& c = screen->cells[y][x];
      seen.insert(c.bg);
      // The foreground of a blank cell is not visible, so it must not count as a colour shown.
      if (c.ch != U' ') seen.insert(c.fg);
    }
  EXPECT_EQ(seen, (std::set<uint32_t>{d.a, d.b}));
  // The picture is one colour throughout, so the average behind the letter is that colour itself,
  // given as a single entry without dither.
  EXPECT_EQ(screen->cells[10][40].bg, frontend::term::nearest_256(shown));
}

}  // namespace
