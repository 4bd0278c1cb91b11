/*
 * Sets up the screen, timer and data directory, then runs the game in two nested loops. The outer
 * one loads the stage's picture; the inner one plays rounds on it, each after a prompt, until
 * gs.reload_stage is set. What play_round returns is tested only once the inner loop has ended, so
 * leaving the game needs gs.reload_stage set as well.
 */
#include "flow/main_flow.h"

#include <cctype>
#include <string>

#include "flow/main_flow_texts.h"
#include "machine/keys.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/process.h"
#include "pc98/screen_copy.h"
#include "pc98/timer.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "puzzle/puzzle.h"
#include "screens/screens.h"
#include "state/game_state.h"
#include "state/random.h"

namespace torva {

// Looks at argv[1] alone. For a T the first character is not checked: "/t3" gives start_stage 2,
// while "/t" or "/t5" turns on training_mode.
CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  if (argc < 2 || argv[1] == nullptr) return cl;
  const std::string arg = argv[1];
  // A character beyond the end of a short argument matches nothing.
  auto at = [&](size_t i) -> int { return i < arg.size() ? static_cast<unsigned char>(arg[i]) : 0; };
  if (at(0) == '/' && std::toupper(at(1)) == 'C' && std::toupper(at(2)) == 'G') cl.show_viewer = 1;
  if (at(1) == 't' || at(1) == 'T') {
    if (at(2) >= '1' && at(2) <= '4') cl.start_stage = at(2) - '1';
    else cl.training_mode = 1;
  }
  return cl;
}

namespace {

std::string with_separator(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

void show_prompt() {
  set_color(6);
  print_at(54, 8, TEXT_HIT);
  set_color(2);
  print_dollar(TEXT_ESC);
  set_color(6);
  print_dollar(TEXT_KEY_TO);
  print_at(60, 9, TEXT_RESET_BLOCKS);
  print_at(54, 11, TEXT_HIT);
  set_color(4);
  print_dollar(TEXT_OTHER);
  set_color(6);
  print_dollar(TEXT_KEY_TO);
  print_at(60, 12, TEXT_GAME_START);
}

void take_handicap() {
  graphics_off();
  save_text_screen();
  for (int i = 0; i < 4; ++i) palette_step_up();
  gs.score = 6000;
  clear_screen();
  set_color(7);
  print_at(32, 11, TEXT_PRESENT);
  beep();
  // At 10 ms a tick this is 1.5 seconds.
  wait_ticks(150);
  restore_text_screen();
  // Printed after the restore, which would otherwise put the old text back over it.
  print_at(58, 5, TEXT_SCORE_6000);
  graphics_on();
}

}  // namespace

void torva_main(int argc, char** argv, const StartUp& start) {
  deal_seed = start.seed;
  CommandLine cl = parse_command_line(argc, argv);
  int show_viewer = cl.show_viewer;
  gs.start_stage = static_cast<int16_t>(cl.start_stage);
  gs.training_mode = static_cast<int16_t>(cl.training_mode);

  on_close_request([] { quit_game(0); });

  stop_key_disable();
  cursor_off();
  show_function_keys(0);
  graphics_setup();
  timer_install();
  clear_planes();
  gs.data_dir = with_separator(start.data_dir);
  set_current_directory(start.current_dir);
  choose_picture_source(start.data_dir_given);
  int quit_requested = 0;
  gs.stage = gs.start_stage;
  flush_keys();
  load_picture_list();
  opening();

  while (quit_requested == 0) {
    if (show_viewer == 1) {
      // Cleared first, so the viewer comes up once and not again at the next stage.
      show_viewer = 0;
      picture_viewer();
    }
    gs.reload_stage = 0;
    load_picture();
    while (gs.reload_stage == 0) {
      palette_dim();
      gs.score = 0;
      clear_screen();
      draw_playfield();
      graphics_on();
      flush_keys();
      show_prompt();
      int key;
      // ESC deals with the board and waits again, SHIFT with ESC ends the program, and any other
      // key starts the round.
      for (;;) {
        key = getch();
        if (key != 0x1B) break;
        if (key_held(machine::key::SHIFT)) {
          clear_planes();
          clear_screen();
          quit_game();
        }
        fill_board();
        flush_keys();
      }
      // The 19 blanks cover columns 54 to 72, just reaching the end of "reset blocks.", 13
      // characters from column 60. Longer prompt texts need a longer blank.
      for (int row = 8; row <= 12; ++row) print_at(54, row, TEXT_PROMPT_BLANK);
      // The score was zeroed above, so the 6000 points stand when play_round begins; '@' also
      // starts the round like other keys.
      if (key == '@' && gs.training_mode == 0 && gs.start_stage == 0 && gs.stage < 3) take_handicap();
      beep();
      beep();
      quit_requested = play_round();
    }
  }
  clear_planes();
  clear_screen();
  quit_game();
}

}  // namespace torva
