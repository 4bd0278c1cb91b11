// The playfield: the animated frames, the side panel and the deal.
#include "state/game_state.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"
#include "state/random.h"

namespace torva {

namespace {

// The frame grows at the pace of the tick counter. The next step's target
// is taken from the tick that ended the wait, and compared as a distance so
// that a counter wrapping past 65535 does not hurry or stall the animation.
struct Pacer {
  uint16_t target;
  uint16_t span;
  explicit Pacer(uint16_t ticks) : target(static_cast<uint16_t>(gs.tick_count + ticks)), span(ticks) {}
  void step() {
    uint16_t now;
    while (static_cast<int16_t>(static_cast<uint16_t>((now = gs.tick_count) - target)) < 0) {
    }
    target = static_cast<uint16_t>(now + span);
  }
};

void put(int x, int y, const char* text) {
  locate(x, y);
  print_dollar(text);
}

}  // namespace

void draw_playfield() {
  const int cols = gs.board_cols, rows = gs.board_rows;
  const int left = gs.board_left, top = gs.board_top;
  set_color(7);

  // Outer frame: the top edge grows rightwards while the bottom grows
  // leftwards, then the right edge down while the left edge grows up.
  put(0, 0, BOX_CORNER_TL);
  put(78, 24, BOX_CORNER_BR);
  Pacer frame(1);
  for (int i = 1; i <= 38; ++i) {
    frame.step();
    put(2 * i, 0, BOX_HORIZONTAL);
    put(78 - 2 * i, 24, BOX_HORIZONTAL);
  }
  frame.step();
  put(78, 0, BOX_CORNER_TR);
  put(0, 24, BOX_CORNER_BL);
  for (int i = 1; i <= 23; ++i) {
    frame.step();
    put(78, i, BOX_VERTICAL);
    put(0, 24 - i, BOX_VERTICAL);
  }

  // Separator between board and panel, from the middle row outwards.
  const int sep = 2 * cols + left + 4;
  put(sep, 12, BOX_VERTICAL);
  Pacer separator(1);
  for (int i = 1; i <= 11; ++i) {
    separator.step();
    put(sep, 12 + i, BOX_VERTICAL);
    put(sep, 12 - i, BOX_VERTICAL);
  }
  put(sep, 0, BOX_TEE_DOWN);
  put(sep, 24, BOX_TEE_UP);

  // Diagonal strokes from the corners of the board area to the board frame.
  put(left - 4, top - 1, GLYPH_BACKSLASH);
  put(left + 2 * cols + 2, top + rows + 2, GLYPH_BACKSLASH);
  put(left + 2 * cols + 2, top - 1, GLYPH_SLASH);
  put(left - 4, top + rows + 2, GLYPH_SLASH);
  put(left - 2, top, GLYPH_BACKSLASH);
  put(left + 2 * cols, top + rows + 1, GLYPH_BACKSLASH);
  put(left + 2 * cols, top, GLYPH_SLASH);
  put(left - 2, top + rows + 1, GLYPH_SLASH);

  // Board frame, all four sides at once, two ticks a step.
  Pacer board_frame(2);
  for (int i = 1; i <= 19; ++i) {
    board_frame.step();
    put(left + 2 * (cols - i), top, FRAME_HORIZONTAL);
    put(left - 2 + 2 * i, top + rows + 1, FRAME_HORIZONTAL);
    put(left + 2 * cols, top + rows + 1 - i, FRAME_VERTICAL);
    put(left - 2, top + i, FRAME_VERTICAL);
  }

  // Side panel.
  const int slot = gs.slot_left[1], panel = gs.slot_left[0], ptop = gs.panel_top;
  put(60, 2, TEXT_TITLE);
  locate(61, 4);
  if (gs.training_mode == 1) con_printf("TRANING.");
  else con_printf("STAGE  %1d", gs.stage + 1);
  put(58, 5, TEXT_SCORE_LINE);
  put(slot - 6, ptop - 1, TEXT_COLOR_POINTS);
  put(slot - 2, ptop, SLOT_BOX_TOP);
  put(slot - 2, ptop + 1, SLOT_BOX_MIDDLE);
  put(slot - 2, ptop + 2, SLOT_BOX_MIDDLE);
  put(slot - 2, ptop + 3, SLOT_BOX_BOTTOM);
  put(panel - 2, ptop + 4, MIX_BOX_TOP);
  put(panel - 2, ptop + 5, MIX_BOX_MIDDLE);
  put(panel - 2, ptop + 6, MIX_BOX_MIDDLE);
  put(panel - 2, ptop + 7, MIX_BOX_BOTTOM);
  put(panel - 6, ptop + 8, TEXT_MULTIPLIER);

  fill_board();
}

void fill_board() {
  deal_srand();
  for (int row = 1; row <= gs.board_rows; ++row) {
    locate(gs.board_left, gs.board_top + row);
    for (int col = 0; col < gs.board_cols; ++col) {
      const int r = deal_rand() % 8;
      const uint8_t code = r <= 2 ? CELL_BLUE : r <= 5 ? CELL_RED : CELL_GREEN;
      gs.board[row][col] = code;
      set_color(code);
      print_dollar(GLYPH_BLOCK);
    }
  }
  for (auto& row : gs.cleared_marks)
    for (auto& mark : row) mark = 0;
  if (gs.stage == 3) punch_holes();
}

void punch_holes() {
  set_color(7);
  for (int row = 1; row <= gs.board_rows; ++row) {
    for (int col = 0; col < gs.board_cols; ++col) {
      if (col % 3 != 1 || row % 3 != 2) continue;
      put(gs.board_left + 2 * col, gs.board_top + row, GLYPH_WIDE_SPACE);
      gs.board[row][col] = CELL_EMPTY;
    }
  }
}

}  // namespace torva
