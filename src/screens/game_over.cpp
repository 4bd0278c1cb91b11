/*
 * Ends a round on screen: the playfield is wiped, the picture is replayed if gs.stage is 3, and
 * the score is faded in. What follows depends on gs.game_finished. At 0 the player is offered a
 * retry, and only y or Y leads back to the caller. Otherwise the path runs through a last key
 * press to quit_game.
 */
#include "state/game_state.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/screen_copy.h"
#include "pc98/timer.h"
#include "picture/picture.h"
#include "screens/screens.h"
#include "screens/screens_texts.h"
#include "state/quit.h"

namespace torva {

namespace {

// The playfield slides down and off, leaving the screen frame whole.
void wipe_playfield() {
  graphics_off();
  print_at(2, 1, TEXT_ERASE_2);
  print_at(gs.board_left + 2 * gs.board_cols + 2, 1, TEXT_ERASE_4);
  // The column of draw_playfield's separator: a plain horizontal piece replaces the tee in the top
  // edge.
  print_at(gs.board_left + 2 * gs.board_cols + 4, 0, BOX_HORIZONTAL);
  for (int top = 1; top <= 24; ++top) scroll_region_down(2, top, 77, 23);
  print_at(48, 24, BOX_HORIZONTAL);
}

void wait_for_space() {
  flush_keys();
  while (getch() != ' ') {
  }
  // Drops repeats of a held SPACE, so they cannot answer a later prompt.
  flush_keys();
}

// The fourth stage's picture comes out step by step, as far as it was earned.
void replay_reveal() {
  graphics_on();
  clear_screen();
  if (gs.reveal_steps > 8) gs.reveal_steps = 8;
  for (int i = 0; i < gs.reveal_steps; ++i) {
    wait_ticks(50);
    palette_step_up();
    beep();
  }
  beep();
  set_color(gs.reveal_steps < 6 ? 7 : 0);
  print_at(10, 23, TEXT_PUSH_SPACE);
  locate(65, 23);
  // A round can end one step below nothing; the rate shows no less than 0.
  const int steps = gs.reveal_steps < 0 ? 0 : gs.reveal_steps;
  // Integer division drops the fraction: 3 steps give 300 / 8 = 37, and the cap of 8 steps keeps
  // the rate within 100.
  con_printf(FORMAT_RATE, steps * 100 / 8);
  wait_for_space();
}

void result_with_fade() {
  graphics_off();
  clear_planes();
  graphics_on();
  clear_screen();
  set_color(0);
  print_at(30, 10, TEXT_GAME_OVER);
  locate(35, 15);
  con_printf(FORMAT_SCORE, gs.score);
  // Palette entry 0 climbs from black to white in 16 steps of 10 ticks, so the text set in colour
  // 0 gradually stands out.
  for (int i = 0; i <= 15; ++i) {
    wait_ticks(10);
    set_palette(0, static_cast<int8_t>(i), static_cast<int8_t>(i), static_cast<int8_t>(i));
  }
}

void bonus_hints() {
  print_at(37, 8, TEXT_BONUS_TITLE);
  locate(19, 10);
  con_printf(FORMAT_HINT_1, HINT_1_PIECES[0], HINT_1_PIECES[1], HINT_1_PIECES[2]);
  locate(23, 11);
  con_printf(FORMAT_HINT_2, HINT_2_PIECES[0], HINT_2_PIECES[1]);
  locate(11, 13);
  con_printf(FORMAT_HINT_3, HINT_3_PIECES[0], HINT_3_PIECES[1], HINT_3_PIECES[2], HINT_3_PIECES[3]);
  print_at(33, 15, TEXT_THANKS);
  print_at(35, 20, TEXT_HIT_ANY_KEY);
  flush_keys();
  getch();
  clear_screen();
}

}  // namespace

void game_over() {
  wipe_playfield();
  if (gs.stage == 3) replay_reveal();
  result_with_fade();
  if (gs.game_finished == 0) {
    print_at(33, 20, TEXT_RETRY);
    flush_keys();
    const int answer = getch();
    if (answer == 'y' || answer == 'Y') {
      // Undoes the fade, which left entry 0 at 15, 15, 15.
      set_palette(0, 0, 0, 0);
      clear_screen();
      return;
    }
    clear_screen();
    // Must not return, or control would run on into the ending of a finished game.
    quit_game();
  }
  print_at(35, 20, TEXT_HIT_ANY_KEY);
  flush_keys();
  getch();
  flush_keys();
  clear_screen();
  if (gs.start_stage == 0) bonus_hints();
  quit_game();
}

}  // namespace torva
