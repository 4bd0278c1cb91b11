// Picking the three groups of a turn, the running mix and the multiplier.
#include "state/game_state.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"

namespace torva {

namespace {

// Points of a group by its number of distinct codes (empty is a code).
constexpr int color_points[5] = {0, 1, 2, 3, 5};

void put(int x, int y, const char* text) {
  locate(x, y);
  print_dollar(text);
}

void put_cells(int x, int y, uint8_t left, uint8_t right) {
  locate(x, y);
  set_color(left);
  print_dollar(GLYPH_BLOCK);
  set_color(right);
  print_dollar(GLYPH_BLOCK);
}

void blank_slot_cells(int k) {
  put(gs.slot_left[k], gs.panel_top + 1, "    $");
  put(gs.slot_left[k], gs.panel_top + 2, "    $");
}

}  // namespace

int count_colors(const uint8_t* cells) {
  for (auto& t : gs.color_tally) t = 0;
  int distinct = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = cells[i] & 7;  // codes are 0, 1, 2, 4; the mask keeps the tally in bounds
    if (gs.color_tally[c] == 0) ++distinct;
    ++gs.color_tally[c];
  }
  return distinct;
}

int select_group() {
  const int x = gs.cursor_x, y = gs.cursor_y;
  // The cursor always lies on the field; a group outside it is no group.
  if (x < 0 || x > gs.board_cols - 2 || y < 1 || y > gs.board_rows - 1) return 1;
  const uint8_t cells[4] = {gs.board[y][x], gs.board[y][x + 1], gs.board[y + 1][x], gs.board[y + 1][x + 1]};
  const int k = gs.sel_count + 1;

  if (gs.sel_count >= 3) return 1;
  for (int i = 1; i < k; ++i)
    if (gs.sel_x[i] == x && gs.sel_y[i] == y) return 1;
  if (k >= 2) {
    bool same = true;
    for (int p = 0; p < 4; ++p) same = same && cells[p] == gs.sel_cells[1][p];
    if (same) return 1;
  }
  for (uint8_t c : cells)
    if (c == CELL_OBSTACLE) return 1;
  count_colors(cells);
  if (gs.color_tally[0] >= 3) return 1;

  gs.sel_count = static_cast<int16_t>(k);
  gs.sel_x[k] = static_cast<int16_t>(x);
  gs.sel_y[k] = static_cast<int16_t>(y);
  for (int p = 0; p < 4; ++p) {
    gs.sel_cells[k][p] = cells[p];
    gs.mix_colors[p] |= cells[p];
  }

  put_cells(gs.slot_left[k], gs.panel_top + 1, cells[0], cells[1]);
  put_cells(gs.slot_left[k], gs.panel_top + 2, cells[2], cells[3]);
  put_cells(gs.slot_left[0], gs.panel_top + 5, gs.mix_colors[0], gs.mix_colors[1]);
  put_cells(gs.slot_left[0], gs.panel_top + 6, gs.mix_colors[2], gs.mix_colors[3]);

  const int points = color_points[count_colors(gs.sel_cells[k])];
  gs.multiplier = static_cast<int16_t>(gs.multiplier + points);
  set_color(7);
  locate(gs.slot_left[k], gs.panel_top - 1);
  con_printf("%2d", points);

  // The first group of a turn clears what the last turn left in the panel.
  if (k == 1) {
    for (int i = 3; i >= 2; --i) {
      blank_slot_cells(i);
      put(gs.slot_left[i], gs.panel_top - 1, "  $");
    }
  }
  locate(gs.slot_left[0], gs.panel_top + 8);
  con_printf("%2d", gs.multiplier);
  beep();
  return 0;
}

void cancel_selection() {
  if (gs.sel_count == 0) return;
  set_color(7);
  clear_selection_panel();
  while (gs.sel_count > 0) {
    const int k = gs.sel_count;
    draw_group(gs.sel_x[k], gs.sel_y[k], MODE_PLAIN);
    for (auto& c : gs.sel_cells[k]) c = 0;
    gs.sel_x[k] = gs.sel_y[k] = -1;
    --gs.sel_count;
  }
  for (int i = 0; i < 4; ++i) beep();
  draw_cursor();
}

void clear_selection_panel() {
  for (int i = 3; i >= 1; --i) {
    blank_slot_cells(i);
    for (auto& c : gs.sel_cells[i]) c = 0;
  }
  put(gs.slot_left[0], gs.panel_top + 5, "    $");
  put(gs.slot_left[0], gs.panel_top + 6, "    $");
  put(58, gs.panel_top - 1, "               $");
  put(63, gs.panel_top + 8, "  $");
  for (auto& m : gs.mix_colors) m = 0;
  gs.multiplier = 0;
}

}  // namespace torva
