// Stand-ins until the puzzle arrives: an empty board and a round that only
// knows ESC and SHIFT+ESC.
#include "flow/game_state.h"
#include "pc98/keyboard.h"
#include "puzzle/puzzle.h"

namespace torva {

void draw_playfield() { fill_board(); }
void fill_board() {}
void punch_holes() {}
void draw_cell(int, int, const char*) {}
void draw_group(int, int, int) {}
void draw_cursor() {}
void erase_cursor() {}
void move_cursor() {}
int count_colors(const uint8_t*) { return 0; }
int select_group() { return 1; }
void cancel_selection() {}
void clear_selection_panel() {}
int confirm_selection() { return -1; }
void collapse_columns() {}
void stage_clear() {}
void draw_border() {}

int play_round() {
  for (;;) {
    if (key_group(0) & 0x01) {
      if (key_group(14) & 0x01) {
        gs.reload_stage = 1;
        return 1;
      }
      gs.reload_stage = 0;
      return 0;
    }
  }
}

}  // namespace torva
