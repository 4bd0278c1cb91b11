/*
 * Puts known boards into the shared game state torva::gs and onto the screen, so that tests can
 * check both. draw_screen gives the starting board, put_cells and set_column lay pictures over it,
 * and pick moves the cursor to a place and selects there.
 */
#include "puzzle_test_util.h"

#include "machine/machine.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"
#include "state/random.h"

namespace puzzle_test {

namespace {
void draw_board_cell(int r, int c) {
  torva::locate(torva::gs.board_left + 2 * c, torva::gs.board_top + r);
  torva::draw_cell(torva::gs.board[r][c], torva::MODE_PLAIN, torva::GLYPH_BLOCK);
}
}  // namespace

void fill_field(uint8_t code) {
  for (int r = 0; r < torva::BOARD_ROWS_ALL; ++r)
    for (int c = 0; c < torva::BOARD_STRIDE; ++c) {
      torva::gs.board[r][c] = r == 0 ? torva::CELL_EMPTY : code;
      torva::gs.cleared_marks[r][c] = 0;
      if (r > 0) draw_board_cell(r, c);
    }
  for (auto& f : torva::gs.column_fill) f = 19;
}

// Leaves column_fill and cleared_marks alone, so a '.' is a hole inside the stack. The picture
// must fit the board from (row, col).
void put_cells(int row, int col, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = 0; j < rows[i].size(); ++j) {
      const int r = row + static_cast<int>(i), c = col + static_cast<int>(j);
      torva::gs.board[r][c] = code_of(rows[i][j]);
      draw_board_cell(r, c);
    }
}

// cells needs 19 characters: cells[0] goes to row 1, cells[18] to row 19.
void set_column(int col, const std::string& cells) {
  for (int r = 1; r <= 19; ++r) {
    torva::gs.board[r][col] = code_of(cells[static_cast<size_t>(r - 1)]);
    draw_board_cell(r, col);
  }
}

void draw_screen(uint8_t code) {
  torva::deal_seed = 1;
  torva::deal_reset();
  torva::clear_screen();
  torva::draw_playfield();
  fill_field(code);
}

int pick(int x, int y) {
  torva::gs.cursor_x = static_cast<int16_t>(x);
  torva::gs.cursor_y = static_cast<int16_t>(y);
  return torva::select_group();
}

}  // namespace puzzle_test
