// Mixing the three picked groups, the turn's score and its reckoning.
#include "state/game_state.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"

namespace torva {

namespace {
constexpr int DX[4] = {0, 1, 0, 1};
constexpr int DY[4] = {0, 0, 1, 1};
}  // namespace

int confirm_selection() {
  if (gs.sel_count < 3) return -1;
  beep();
  erase_cursor();

  // Position by position, group by group: a shared cell whitened by an
  // earlier visit is empty and stays so; one hardened earlier can still be
  // whitened by a later white position.
  for (int p = 0; p < 4; ++p) {
    for (int s = 1; s <= 3; ++s) {
      if (gs.mix_colors[p] == 0) continue;
      const int x = gs.sel_x[s] + DX[p], y = gs.sel_y[s] + DY[p];
      if (x < 0 || x >= gs.board_cols || y < 1 || y > gs.board_rows) continue;
      if (gs.board[y][x] == CELL_EMPTY) continue;
      locate(gs.board_left + 2 * x, gs.board_top + y);
      if (gs.mix_colors[p] == 7) {
        set_color(0);
        print_dollar("  $");
        gs.board[y][x] = CELL_EMPTY;
        gs.cleared_marks[y][x] = 1;
      } else {
        set_color(15);
        print_dollar(GLYPH_OUTLINE);
        gs.board[y][x] = CELL_OBSTACLE;
      }
    }
  }

  set_color(7);
  int whites = 0, empties = 0;
  for (uint8_t mix : gs.mix_colors) {
    if (mix == 7) ++whites;
    if (mix == 0) ++empties;
  }
  const int rest = 4 - empties;
  const int16_t w = static_cast<int16_t>(40 * whites);
  const int16_t f = static_cast<int16_t>(20 * (rest - whites));
  const int16_t gain = static_cast<int16_t>((w - f) * gs.multiplier);

  set_color(5);
  locate(58, 9);
  con_printf(FORMAT_WHITES, whites, w);
  locate(52, 10);
  con_printf(FORMAT_FAILED, rest - whites, f);
  locate(52, 11);
  print_dollar(TEXT_RULE);
  locate(65, 12);
  con_printf(FORMAT_TOTAL, w - f);
  locate(51, 13);
  con_printf(FORMAT_GAIN, gs.multiplier, gain);

  gs.score = static_cast<int16_t>(gs.score + gain);
  set_color(7);
  locate(64, 5);
  con_printf("%5d", gs.score);

  while (gs.sel_count > 0) {
    const int k = gs.sel_count;
    for (auto& c : gs.sel_cells[k]) c = 0;
    gs.sel_x[k] = gs.sel_y[k] = -1;
    --gs.sel_count;
  }
  for (auto& m : gs.mix_colors) m = 0;
  gs.multiplier = 0;
  draw_cursor();
  return 0;
}

}  // namespace torva
