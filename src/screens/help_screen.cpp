#include "state/game_state.h"
#include "machine/keys.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/screen_copy.h"
#include "screens/screens.h"
#include "screens/screens_texts.h"

namespace torva {

namespace {

// One sample group per column of the points table, 1 to 4 distinct codes
// (the blank top-right cell of the last is the empty code).
void draw_samples() {
  set_color(1);
  print_at(16, 12, TEXT_SQUARES);
  print_at(16, 13, TEXT_SQUARES);
  set_color(2);
  print_at(24, 12, TEXT_SQUARES);
  set_color(4);
  print_at(24, 13, TEXT_SQUARES);
  set_color(4);
  print_at(32, 12, TEXT_SQUARES);
  set_color(1);
  print_at(32, 13, TEXT_SQUARE);
  set_color(2);
  print_dollar(TEXT_SQUARE);
  set_color(1);
  print_at(40, 12, TEXT_SQUARE);
  set_color(2);
  print_at(40, 13, TEXT_SQUARE);
  set_color(4);
  print_dollar(TEXT_SQUARE);
}

}  // namespace

void help_screen() {
  graphics_off();
  // The round's clock stands still while the help is open.
  const uint16_t help_ticks = gs.tick_count;
  save_text_screen();
  while (key_held(machine::key::HELP)) {
  }
  set_color(7);
  print_at(12, 8, TEXT_HELP_BLANK);
  for (int top = 8; top <= 17; ++top) scroll_region_down(12, top, 68, 17);
  print_at(25, 9, TEXT_HELP_TITLE);
  print_at(16, 11, TEXT_HELP_COLOURS);
  draw_samples();
  set_color(7);
  print_at(16, 14, TEXT_HELP_POINTS);
  for (int i = 0; i < 8; ++i) print_at(48, 9 + i, HELP_KEY_LINES[i]);
  set_color(13);
  print_at(24, 16, TEXT_HIT_ANY_KEY_HELP);
  flush_keys();
  getch();
  restore_text_screen();
  set_color(7);
  gs.tick_count = help_ticks;
  graphics_on();
}

}  // namespace torva
