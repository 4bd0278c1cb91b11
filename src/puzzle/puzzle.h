// Puzzle rules and round: playfield, cursor, selection, mixing, collapse,
// the round loop and the stage clear.
#pragma once

#include <cstdint>

namespace torva {

// Playfield drawing and board fill.
void draw_playfield();
void fill_board();
void punch_holes();

// Cursor movement and group drawing.
void draw_cell(int code, int mode, const char* glyph);
void draw_group(int x, int y, int mode);
void draw_cursor();
void erase_cursor();
void move_cursor();

// Group selection and cancel.
int count_colors(const uint8_t* cells);
int select_group();
void cancel_selection();
void clear_selection_panel();

// Colour mixing and scoring: -1 when fewer than three groups are picked.
int confirm_selection();

// Column collapse.
void collapse_columns();

// Snapshots of key groups 3, 6, 7, 8, 9 into key_group3 .. key_group9.
void poll_keys();
// Round loop: 1 when the player asked to quit, else 0; sets reload_stage.
int play_round();

// Stage clear.
void stage_clear();
void draw_border();

}  // namespace torva
