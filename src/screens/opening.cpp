/*
 * Plays the whole title sequence in one blocking call: seven letters step in from the edges, the
 * full title flashes, a five-line figure joins it, and palette entry 0 turns white and fades. The
 * letters move in a local copy of the start table, so each call begins afresh. The tick counter
 * paces everything, read directly for the letters and through wait_ticks afterwards.
 */
#include <cstdint>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/timer.h"
#include "screens/screens.h"
#include "screens/screens_texts.h"
#include "state/game_state.h"

namespace torva {

namespace {

struct TitlePiece {
  int x, y;
  int dx, dy;
  int end_x, end_y;
};

constexpr TitlePiece PIECE_START[7] = {
    {35, 0, 0, 1, 35, 12},  {35, 24, 0, -1, 35, 12}, {3, 12, 3, 0, 39, 12},   {39, 0, 0, 1, 39, 12},
    {76, 12, -3, 0, 39, 12}, {44, 0, 0, 1, 44, 12},  {43, 24, 0, -1, 43, 12},
};

// A letter from row 0 or 24 needs 12 steps to row 12, so it stands still in the 13th frame.
constexpr int FRAMES = 13;
constexpr int FRAME_TICKS = 8;

}  // namespace

void opening() {
  TitlePiece piece[7];
  for (int i = 0; i < 7; ++i) piece[i] = PIECE_START[i];
  clear_screen();
  set_color(7);
  graphics_on();
  // Kept to 16 bits like the counter: 65530 + 8 wraps to 2, and the wait then ends at once.
  uint16_t deadline = static_cast<uint16_t>(gs.tick_count + FRAME_TICKS);
  for (int frame = 0; frame < FRAMES; ++frame) {
    uint16_t now;
    while (deadline > (now = gs.tick_count)) {
    }
    // Taken before drawing, from the very reading that ended the wait, so
    // the frames stay 8 ticks apart.
    deadline = static_cast<uint16_t>(now + FRAME_TICKS);
    for (int i = 0; i < 7; ++i) {
      TitlePiece& p = piece[i];
      print_at(p.x, p.y, TEXT_ERASE_2);
      if (p.x != p.end_x) p.x += p.dx;
      if (p.y != p.end_y) p.y += p.dy;
      print_at(p.x, p.y, TITLE_PIECES[i]);
    }
  }
  print_at(35, 12, TEXT_TITLE);
  wait_ticks(5);
  print_at(35, 12, TEXT_TITLE_BLANK);
  wait_ticks(100);
  set_color(0);
  print_at(43, 10, FIGURE_LINES[0]);
  print_at(45, 11, FIGURE_LINES[1]);
  print_at(45, 12, FIGURE_LINES[2]);
  print_at(45, 13, FIGURE_LINES[3]);
  print_at(43, 14, FIGURE_LINES[4]);
  set_color(7);
  set_palette(0, 15, 15, 15);
  print_at(35, 12, TEXT_TITLE);
  // With the 15 set above, entry 0 falls one level every 10 ticks and ends black after 150.
  for (int v = 14; v >= 0; --v) {
    wait_ticks(10);
    set_palette(0, static_cast<int8_t>(v), static_cast<int8_t>(v), static_cast<int8_t>(v));
  }
  graphics_off();
}

}  // namespace torva
