// The 2 x 2 cursor and the three looks of a drawn group.
#include "state/game_state.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"

namespace torva {

namespace {

const char* mode_glyph(int mode) {
  switch (mode) {
    case MODE_CURSOR: return GLYPH_OUTLINE;
    case MODE_MARKED: return GLYPH_MARKED;
    default: return GLYPH_BLOCK;
  }
}

}  // namespace

void draw_cell(int code, int mode, const char* glyph) {
  if (code == CELL_OBSTACLE) {
    set_color(CELL_OBSTACLE);
    print_dollar(GLYPH_OUTLINE);
    return;
  }
  if (code == CELL_EMPTY) {
    if (mode == MODE_MARKED || mode == MODE_PLAIN) {
      set_color(7);
      print_dollar("  $");
      return;
    }
    if (mode == MODE_CURSOR) code = 7;  // the cursor outlines an empty cell in white
  }
  set_color(code);
  print_dollar(glyph);
}

void draw_group(int x, int y, int mode) {
  // A group must lie on the board array, whatever the caller holds.
  if (x < 0 || x > BOARD_STRIDE - 2 || y < 0 || y > BOARD_ROWS_ALL - 2) return;
  const char* glyph = mode_glyph(mode);
  locate(gs.board_left + 2 * x, gs.board_top + y);
  draw_cell(gs.board[y][x], mode, glyph);
  draw_cell(gs.board[y][x + 1], mode, glyph);
  locate(gs.board_left + 2 * x, gs.board_top + y + 1);
  draw_cell(gs.board[y + 1][x], mode, glyph);
  draw_cell(gs.board[y + 1][x + 1], mode, glyph);
}

void draw_cursor() {
  if (gs.cursor_x <= gs.board_cols - 2 && gs.cursor_y <= gs.board_rows - 1)
    draw_group(gs.cursor_x, gs.cursor_y, MODE_CURSOR);
}

void erase_cursor() {
  draw_group(gs.cursor_x, gs.cursor_y, MODE_PLAIN);
  // Selected groups the cursor overlapped get their triangles back.
  for (int i = gs.sel_count; i >= 1; --i) {
    if (gs.sel_x[i] - 1 <= gs.cursor_x && gs.cursor_x <= gs.sel_x[i] + 1 && gs.sel_y[i] - 1 <= gs.cursor_y &&
        gs.cursor_y <= gs.sel_y[i] + 1)
      draw_group(gs.sel_x[i], gs.sel_y[i], MODE_MARKED);
  }
}

void move_cursor() {
  int dx = 0, dy = 0;
  if ((gs.key_group9 & 0x01) || (gs.key_group7 & 0x10)) dx += 1;  // keypad 6, right
  if ((gs.key_group9 & 0x08) || (gs.key_group7 & 0x20)) dy += 1;  // keypad 2, down
  if ((gs.key_group8 & 0x40) || (gs.key_group7 & 0x08)) dx -= 1;  // keypad 4, left
  if ((gs.key_group8 & 0x08) || (gs.key_group7 & 0x04)) dy -= 1;  // keypad 8, up
  if (gs.cursor_x + dx < 0 || gs.cursor_x + dx > gs.board_cols - 2) dx = 0;
  if (gs.cursor_y + dy < 1 || gs.cursor_y + dy > gs.board_rows - 1) dy = 0;
  if (dx == 0 && dy == 0) return;
  erase_cursor();
  gs.cursor_x = static_cast<int16_t>(gs.cursor_x + dx);
  gs.cursor_y = static_cast<int16_t>(gs.cursor_y + dy);
  draw_cursor();
}

}  // namespace torva
