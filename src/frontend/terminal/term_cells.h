// The text screen as terminal cells, and the bytes that bring a terminal
// from one such screen to the next. Kept apart from the terminal itself so
// that what is sent can be checked byte for byte.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace frontend::term {

enum class ColorMode { TRUECOLOR, COLOR256 };

// One terminal cell. Colours are as sent: 0xRRGGBB in true colour, an index
// 0..255 in the 256-colour mode.
struct Cell {
  char32_t ch = U' ';
  uint32_t fg = 0;
  uint32_t bg = 0;
  uint8_t width = 1;  // 1 narrow, 2 left of a wide character, 0 its right half
  bool operator==(const Cell&) const = default;
};

struct Screen {
  Cell cells[machine::TEXT_ROWS][machine::TEXT_COLS];
};

struct CellOptions {
  ColorMode mode = ColorMode::TRUECOLOR;
  // The terminal draws East Asian "ambiguous" characters (■, box drawing)
  // two columns wide, as CJK terminals do.
  bool ambiguous_wide = false;
  bool operator==(const CellOptions&) const = default;
};

// What the terminal knows of its own state between writes: the colours last
// set and where the cursor stands (-1: not known).
struct Pen {
  int64_t fg = -1, bg = -1;
  int x = -1, y = -1;
};

// The colour a terminal shows for 0xRRGGBB in the mode.
uint32_t encode_color(uint32_t rgb, ColorMode mode);
// Nearest entry of the xterm 256-colour table (16..255) to 0xRRGGBB, by
// CIELAB distance (ΔE), over the 6 x 6 x 6 cube and the grey ramp.
uint8_t nearest_256(uint32_t rgb);
// 0xRRGGBB of table entry i (16..255).
uint32_t rgb_of_256(uint8_t i);
// CIELAB distance between two 0xRRGGBB colours.
double delta_e(uint32_t a, uint32_t b);

// How a picture's colour is shown in 256 colours: entry `a`, or in a 2 x 2
// ordered dither `b` in `level` quarters of the cells (0: `a` alone), when
// the mix is nearer the colour than `a` is.
struct Dither256 {
  uint8_t a = 16, b = 16;
  uint8_t level = 0;
  bool operator==(const Dither256&) const = default;
};
Dither256 dither_256(uint32_t rgb);
// The entry for 0xRRGGBB at half-cell column x, row y of the picture.
uint8_t dithered_256(uint32_t rgb, int x, int y);

// The cells that show the machine's text screen over its graphics.
void build_screen(const machine::Machine& m, const CellOptions& options, Screen& out);

// Colour-blind marks over the blocks (machine/marks.h): each block's two
// cells show its mark's characters on the block's colour.
void apply_marks(const machine::Machine& m, ColorMode mode, Screen& screen);

// Rows, bit y for text row y.
inline constexpr uint32_t ALL_ROWS = (1u << machine::TEXT_ROWS) - 1;

// A screen of cells kept from one frame to the next: a row is built again
// only when what it is made of changed — its text memory, the lines of the
// planes under it (looked at only after a change other than the console's
// text writes), the shown palette, the display, the options. The same
// cells as build_screen (and apply_marks) give, for a fraction of the work
// while one row a second changes.
class ScreenCache {
 public:
  // Brings screen up to date with m; returns the rows built again. screen
  // must be the one the last update left (or any, on the first update).
  uint32_t update(const machine::Machine& m, const CellOptions& options, bool marks, Screen& screen);
  // The picture's average colour under each cell: its upper half, its
  // lower half, the whole cell.
  using Averages = uint32_t[machine::TEXT_ROWS][machine::TEXT_COLS][3];

 private:
  Averages averages_ = {};
  static constexpr int ROW_BYTES = machine::cell_offset(0, 1);
  static constexpr int BAND_BYTES = 16 * machine::SCREEN_W / 8;  // one row's lines of a plane
  bool valid_ = false;
  const machine::Machine* machine_ = nullptr;
  CellOptions options_;
  bool marks_ = false;
  uint64_t other_touches_ = 0;
  bool display_ = false;
  uint32_t pal_[16] = {};
  uint8_t text_[machine::TEXT_ROWS][2][ROW_BYTES] = {};
  uint8_t planes_[machine::TEXT_ROWS][machine::PLANE_COUNT][BAND_BYTES] = {};
};

// Appends to out the bytes that turn the terminal showing `before` (null:
// nothing known, draw everything) into `after`; the screen's top-left cell
// is at terminal column ox, row oy (0-based). Nothing at all when the two
// are the same. A frame with changes is wrapped in a synchronized update.
// Only the rows in `rows` are looked at: the caller knows the others to be
// the same in both.
void encode_diff(const Screen* before, const Screen& after, ColorMode mode, int ox, int oy, Pen& pen,
                 std::string& out, uint32_t rows = ALL_ROWS);

}  // namespace frontend::term
