// Boards written as pictures, for the puzzle's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/game_state.h"
#include "test_support.h"

namespace puzzle_test {

// B blue, R red, G green, X obstacle, . empty.
inline uint8_t code_of(char c) {
  switch (c) {
    case 'B': return torva::CELL_BLUE;
    case 'R': return torva::CELL_RED;
    case 'G': return torva::CELL_GREEN;
    case 'X': return torva::CELL_OBSTACLE;
    default: return torva::CELL_EMPTY;
  }
}

inline char char_of(uint8_t code) {
  switch (code) {
    case torva::CELL_BLUE: return 'B';
    case torva::CELL_RED: return 'R';
    case torva::CELL_GREEN: return 'G';
    case torva::CELL_OBSTACLE: return 'X';
    case torva::CELL_EMPTY: return '.';
    default: return '?';
  }
}

// Every field cell to one code, row 0 empty, full stacks, no marks; the
// cells drawn in their plain look.
void fill_field(uint8_t code);

// The picture's rows into the board from (row, col), drawn.
void put_cells(int row, int col, const std::vector<std::string>& rows);

// Frame and panel as a round starts (a fixed deal), then the board all one code.
void draw_screen(uint8_t code);

// One column, rows 1..19 top to bottom, as a picture string.
inline std::string column_of(int col) {
  std::string s;
  for (int r = 1; r <= 19; ++r) s.push_back(char_of(torva::gs.board[r][col]));
  return s;
}

void set_column(int col, const std::string& cells);

// The selection state a fresh round starts with.
inline void fresh_selection() {
  torva::gs.sel_count = 0;
  for (int i = 0; i < 4; ++i) {
    torva::gs.sel_x[i] = torva::gs.sel_y[i] = -1;
    for (auto& c : torva::gs.sel_cells[i]) c = 0;
  }
  for (auto& m : torva::gs.mix_colors) m = 0;
  torva::gs.multiplier = 0;
}

// Picks the group at (x, y) as SPACE would; the result of select_group.
int pick(int x, int y);

// The support's shows(x, y, text), under the name the puzzle's tests use.
using test::shows;

}  // namespace puzzle_test
