// Removing the marked cells: each column's stack falls into the gaps.
#include "state/game_state.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"

namespace torva {

void collapse_columns() {
  beep();
  for (int c = 0; c < gs.board_cols; ++c) {
    // Rows are taken top to bottom: a shift moves only cells above the
    // current row, whose marks are done with.
    for (int r = 1; r <= gs.board_rows; ++r) {
      if (gs.cleared_marks[r][c] != 1) continue;
      const int top = gs.board_rows - gs.column_fill[c];
      // A mark above the stack has no cell to remove (and nothing to shift).
      if (r <= top || top < 0) continue;
      for (int i = r; i >= top + 1; --i) {
        const uint8_t code = gs.board[i - 1][c];
        gs.board[i][c] = code;
        set_color(code);
        locate(gs.board_left + 2 * c, gs.board_top + i);
        print_dollar(code == CELL_OBSTACLE ? GLYPH_OUTLINE : code == CELL_EMPTY ? "  $" : GLYPH_BLOCK);
      }
      gs.board[top][c] = CELL_EMPTY;
      --gs.column_fill[c];
    }
  }
  for (int r = 1; r <= gs.board_rows; ++r)
    for (int c = 0; c < gs.board_cols; ++c) gs.cleared_marks[r][c] = 0;
  beep();
}

}  // namespace torva
