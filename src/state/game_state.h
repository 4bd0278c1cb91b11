// The whole state of the game: one flat record read and written directly by
// every operation. All of it starts at zero but where an initial value is
// given.
#pragma once

#include <cstdint>
#include <string>

#include "pc98/timer.h"

namespace torva {

// Cell codes, which are also colour codes of set_color.
inline constexpr uint8_t CELL_EMPTY = 0;
inline constexpr uint8_t CELL_BLUE = 1;
inline constexpr uint8_t CELL_RED = 2;
inline constexpr uint8_t CELL_GREEN = 4;
inline constexpr uint8_t CELL_OBSTACLE = 15;

// Looks of a drawn 2 x 2 group.
inline constexpr int MODE_CURSOR = 1;
inline constexpr int MODE_PLAIN = 2;
inline constexpr int MODE_MARKED = 3;

inline constexpr int BOARD_STRIDE = 19;
inline constexpr int BOARD_ROWS_ALL = 20;  // row 0 stays empty above the field
inline constexpr int TICKS_PER_SECOND = 100;
inline constexpr int PICTURE_SLOTS = 6;
inline constexpr int PICTURE_NAME_BYTES = 15;

// tick_count lives in the machine (the timer routine raises it); reading it
// is read_tick_count (with all a clock read may do), assigning it one store.
struct TickCount {
  operator uint16_t() const { return read_tick_count(); }
  TickCount& operator=(uint16_t v) {
    write_tick_count(v);
    return *this;
  }
};

struct GameState {
  // ---- board and marks: element (row, col); row 0 always empty
  uint8_t board[BOARD_ROWS_ALL][BOARD_STRIDE] = {};
  uint8_t cleared_marks[BOARD_ROWS_ALL][BOARD_STRIDE] = {};
  int16_t column_fill[BOARD_STRIDE] = {};

  // ---- screen geometry, constant for the whole run
  int16_t board_cols = 19;
  int16_t board_rows = 19;
  int16_t board_left = 6;
  int16_t board_top = 2;
  int16_t slot_left[4] = {63, 57, 63, 69};  // entry 0 is panel_left
  int16_t panel_top = 15;

  // ---- flags and counters
  int16_t training_mode = 0;
  int16_t start_stage = 0;
  int16_t stage = 0;
  int16_t reload_stage = 0;
  int16_t game_finished = 0;
  int16_t score = 0;
  int16_t reveal_steps = 0;

  // ---- round and selection state
  int16_t cursor_x = 0;
  int16_t cursor_y = 0;
  int16_t sel_count = 0;
  int16_t sel_x[4] = {};
  int16_t sel_y[4] = {};
  uint8_t sel_cells[4][4] = {};
  uint8_t mix_colors[4] = {};
  int16_t multiplier = 0;
  uint8_t color_tally[8] = {};

  // ---- time and input
  TickCount tick_count;
  uint8_t key_group3 = 0;
  uint8_t key_group6 = 0;
  uint8_t key_group7 = 0;
  uint8_t key_group8 = 0;
  uint8_t key_group9 = 0;

  // ---- pictures and palettes
  // The start-up directory with its trailing separator; a host path of any
  // length.
  std::string data_dir;
  int16_t picture_last = 0;
  char picture_names[PICTURE_SLOTS][PICTURE_NAME_BYTES] = {};
  int8_t pal_target_r[PICTURE_SLOTS][16] = {};
  int8_t pal_target_g[PICTURE_SLOTS][16] = {};
  int8_t pal_target_b[PICTURE_SLOTS][16] = {};
  int8_t pal_current_r[PICTURE_SLOTS][16] = {};
  int8_t pal_current_g[PICTURE_SLOTS][16] = {};
  int8_t pal_current_b[PICTURE_SLOTS][16] = {};
};

extern GameState game_state;
// The short name the operations use.
inline GameState& gs = game_state;

// Back to the values the program starts with (tests, and nothing else).
void reset_game_state();

}  // namespace torva
