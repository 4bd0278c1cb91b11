// A won stage: the board swept down to each column's highest obstacle, the
// board frame erased after the second and third stage, then SPACE.
#include "state/game_state.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"

namespace torva {

void stage_clear() {
  erase_cursor();
  for (int c = 0; c < gs.board_cols; ++c) {
    for (int r = gs.board_rows - gs.column_fill[c] + 1; r <= gs.board_rows; ++r) {
      if (r < 1) continue;  // a stack is never taller than the field
      if (gs.board[r][c] == CELL_OBSTACLE) break;
      gs.cleared_marks[r][c] = 1;
    }
  }
  collapse_columns();
  if (gs.stage == 1 || gs.stage == 2) draw_border();
  ++gs.stage;
  set_color(7);
  locate(10, 23);
  print_dollar(TEXT_PUSH_SPACE);
  flush_keys();
  while (getch() != ' ') {
  }
  flush_keys();
  graphics_off();
  clear_planes();
  graphics_on();
  clear_screen();
}

void draw_border() {
  // In the colour last selected: after a sweep, the black of the emptied cells.
  for (int i = 2; i <= 22; ++i) {
    locate(2 * i, 2);
    print_dollar(GLYPH_WIDE_SPACE);
    locate(2 * i, 22);
    print_dollar(GLYPH_WIDE_SPACE);
  }
  for (int i = 3; i <= 22; ++i) {
    locate(4, i);
    print_dollar(GLYPH_WIDE_SPACE);
    locate(44, i);
    print_dollar(GLYPH_WIDE_SPACE);
  }
}

}  // namespace torva
