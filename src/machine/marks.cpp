/*
 * Finds coloured blocks among the text cells and paints shapes over them in a finished frame.
 * draw_marks walks the cells, takes a colour from block_color_at, and repaints the pixels that
 * mark_pixel selects and that still hold the glyph's colour. A colour is a three-bit mask, so a
 * mix takes the union of its parts' shapes.
 */
#include "machine/marks.h"

#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/textcodes.h"

namespace machine {

namespace {
constexpr int BLUE = 1, RED = 2, GREEN = 4;
// The mark stays inside the glyph of ■, clear of its edges.
constexpr int LO = 4, HI = 11;

uint16_t left_cell(char32_t c) {
  auto cells = unicode_to_cells(c);
  return cells.size() == 2 ? cells[0] : 0;
}
}  // namespace

int block_color_at(const Machine& m, int x, int y) {
  static const uint16_t BLOCK = left_cell(U'■');
  static const uint16_t MARKED = left_cell(U'▼');
  // The last column is refused because a block takes two cells, and no right half fits there.
  if (x < 0 || x >= TEXT_COLS - 1 || y < 0 || y >= TEXT_ROWS) return 0;
  uint16_t code = m.cell_code(x, y);
  if (code != BLOCK && code != MARKED) return 0;
  uint8_t attr = m.cell_attr(x, y);
  if ((attr & ATTR_VISIBLE) == 0 || (attr & ATTR_REVERSE) != 0) return 0;
  return attr_color(attr);
}

bool mark_pixel(int color, int px, int py) {
  if (px < LO || px > HI || py < LO || py > HI) return false;
  const int cx = (LO + HI) / 2;  // 7: the bars are pixels 7 and 8
  bool on = false;
  // Two pixels thick: row 4 lights px 4 and 5, but row 11 only px 11, since 12 is past HI.
  if (color & BLUE) on |= px - py == 0 || px - py == 1;
  if (color & RED) on |= py == cx || py == cx + 1;
  if (color & GREEN) on |= px == cx || px == cx + 1;
  return on;
}

uint32_t mark_ink(int color) { return color == BLUE ? 0xFFFFFF : 0x000000; }

void draw_marks(const Machine& m, uint32_t* frame) { draw_marks(m, frame, 0, TEXT_ROWS); }

void draw_marks(const Machine& m, uint32_t* frame, int first_row, int last_row, uint32_t (*as_pixel)(uint32_t rgb)) {
  for (int y = first_row < 0 ? 0 : first_row; y < last_row && y < TEXT_ROWS; ++y)
    for (int x = 0; x < TEXT_COLS - 1; ++x) {
      int c = block_color_at(m, x, y);
      if (c == 0) continue;
      uint32_t ink = mark_ink(c), glyph = text_rgb(c);
      // Both are converted, as the glyph colour is compared with pixels already in the frame's
      // format.
      if (as_pixel != nullptr) ink = as_pixel(ink), glyph = as_pixel(glyph);
      // On the glyph's own pixels only, so a ▼ keeps its outline.
      for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
          uint32_t& p = frame[(y * 16 + py) * SCREEN_W + x * 8 + px];
          if (mark_pixel(c, px, py) && p == glyph) p = ink;
        }
      ++x;  // the right half of the same block
    }
}

const char* mark_text(int color) {
  static const char* const TEXT[8] = {"  ", "\\\\", "--", "\\-", "||", "\\|", "++", "**"};
  return TEXT[color & 7];
}

}  // namespace machine
