// One timed round: the clock, the keys, the reveal steps and the endings.
#include "state/game_state.h"
#include "machine/keys.h"
#include "pc98/console.h"
#include "pc98/keyboard.h"
#include "picture/picture.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"
#include "puzzle/round_steps.h"
#include "screens/screens.h"
#include "state/play_events.h"

namespace torva {

namespace {

constexpr int16_t CLEAR_SCORE = 12000;
constexpr int16_t STEP_SCORE = 1500;
constexpr int16_t UNDER_SCORE = -1500;
constexpr uint16_t SECOND_TICKS = 100;
constexpr uint16_t MOVE_TICKS = 5;
constexpr int16_t ALL_CLEAR_STEPS = 8;

namespace key = machine::key;
constexpr uint8_t KEY_RETURN = key::bit_of(key::RETURN);  // group 3
constexpr uint8_t KEY_SPACE = key::bit_of(key::SPACE);    // group 6
constexpr uint8_t KEY_HOME = key::bit_of(key::HOME);      // group 7
constexpr uint8_t KEY_HELP = key::bit_of(key::HELP);      // group 7
constexpr uint8_t KEY_KP0 = key::bit_of(key::KP0);        // group 9

// Has the clock passed a deadline set span ticks ahead? Measured as the
// time since the deadline was set, so that the 16-bit counter wrapping in a
// long training round, or a deadline left untouched for minutes, still
// comes out right.
bool passed(uint16_t now, uint16_t deadline, uint16_t span) {
  return static_cast<uint16_t>(now - static_cast<uint16_t>(deadline - span)) > span;
}

int16_t time_limit() {
  int16_t t = 60;
  if (gs.training_mode == 1) t = 990;
  if (gs.stage == 3) t = 500;
  return t;
}

bool palette_moves() { return gs.stage != 3 && gs.training_mode == 0; }

void tell_end(RoundEnd how) {
  if (play_events != nullptr) play_events->round_ended(how);
}

int training_end() {
  message_box(TEXT_TRAINING_END);
  gs.reload_stage = 0;
  return 0;
}

// Time over and under score, from their box on.
int round_lost(const char* box, RoundEnd how) {
  tell_end(gs.training_mode == 1 ? RoundEnd::TRAINING_END : how);
  message_box(box);
  if (gs.training_mode == 1) return training_end();
  if (gs.stage == 3) gs.game_finished = 1;
  game_over();
  gs.reload_stage = 1;
  return 0;
}

int all_clear() {
  tell_end(RoundEnd::ALL_CLEAR);
  message_box(TEXT_ALL_CLEAR);
  gs.game_finished = 1;
  game_over();  // ends the program once the game is finished
  gs.reload_stage = 1;
  return 0;
}

}  // namespace

void poll_keys() {
  gs.key_group3 = static_cast<uint8_t>(key_group(3));
  gs.key_group6 = static_cast<uint8_t>(key_group(6));
  gs.key_group7 = static_cast<uint8_t>(key_group(7));
  gs.key_group8 = static_cast<uint8_t>(key_group(8));
  gs.key_group9 = static_cast<uint8_t>(key_group(9));
}

bool settle_reveal_steps(int16_t& next_threshold) {
  if (gs.score < UNDER_SCORE) return true;
  while (gs.score > next_threshold) {
    collapse_columns();
    draw_cursor();
    ++gs.reveal_steps;
    if (palette_moves()) palette_step_up();
    next_threshold = static_cast<int16_t>(next_threshold + STEP_SCORE);
  }
  // At most one step is lost per confirmation.
  if (gs.score < next_threshold - STEP_SCORE && next_threshold >= 0) {
    --gs.reveal_steps;
    if (palette_moves()) palette_step_down();
    next_threshold = static_cast<int16_t>(next_threshold - STEP_SCORE);
  }
  return false;
}

int play_round() {
  gs.sel_count = 0;
  for (int i = 1; i <= 3; ++i) gs.sel_x[i] = gs.sel_y[i] = -1;
  gs.cursor_x = 0;
  gs.cursor_y = 1;
  int cancel_armed = 1, select_armed = 1, confirm_armed = 1;
  for (auto& m : gs.mix_colors) m = 0;
  int16_t next_threshold = static_cast<int16_t>(gs.score + STEP_SCORE);
  gs.multiplier = 0;
  draw_cursor();
  for (int c = 0; c < gs.board_cols; ++c) gs.column_fill[c] = gs.board_rows;
  set_color(7);
  int16_t time_left = time_limit();
  locate(60, 7);
  con_printf("TIME=%3d", time_left);
  gs.tick_count = 0;
  uint16_t second_deadline = SECOND_TICKS;
  uint16_t move_deadline = MOVE_TICKS;
  gs.reveal_steps = 0;
  if (play_events != nullptr) play_events->round_started();

  while (gs.score < CLEAR_SCORE) {
    // One clock read a pass: the pass itself takes no time.
    uint16_t now = gs.tick_count;
    bool forced = false;
    if (passed(now, second_deadline, SECOND_TICKS)) {
      if (time_left > 0) --time_left;  // never below zero
      if (time_left > 0) {
        set_color(7);
        locate(65, 7);
        con_printf("%3d", time_left);
        if (time_left % 30 == 0) beep();
        if (time_left < 6) beep();
        second_deadline = static_cast<uint16_t>(now + SECOND_TICKS);
      } else if (gs.sel_count < 3) {
        set_color(7);
        locate(60, 7);
        con_printf("TIME=  0");
        return round_lost(TEXT_TIME_OVER, RoundEnd::TIME_OVER);
      } else {
        // Three groups wait: act as if RETURN were pressed, on the keys of
        // the last poll.
        gs.key_group3 = KEY_RETURN;
        forced = true;
      }
    }

    // A pass whose poll finds no key of the five groups down handles no
    // key at all: no latch is re-armed.
    bool handle_keys = true;
    if (!forced) {
      poll_keys();
      handle_keys = (gs.key_group3 | gs.key_group6 | gs.key_group7 | gs.key_group8 | gs.key_group9) != 0;
      if (handle_keys) {
        if ((gs.key_group9 & KEY_KP0) && cancel_armed) {
          cancel_armed = 0;
          cancel_selection();
        }
        if (!(gs.key_group9 & KEY_KP0)) cancel_armed = 1;

        if ((gs.key_group6 & KEY_SPACE) && select_armed) {
          select_armed = 0;
          if (select_group() == 0) draw_group(gs.sel_x[gs.sel_count], gs.sel_y[gs.sel_count], MODE_MARKED);
          else draw_cursor();
        }
        if (!(gs.key_group6 & KEY_SPACE)) select_armed = 1;
      }
    }

    if (handle_keys) {
      // A forced confirmation goes through even when RETURN was still held
      // from the third SPACE: the time-out would otherwise repeat for ever.
      if ((gs.key_group3 & KEY_RETURN) && (confirm_armed || forced)) {
        confirm_armed = 0;
        if (confirm_selection() != -1) {
          if (play_events != nullptr) play_events->turn_confirmed();
          set_color(7);
          if (gs.stage < 3) {
            if (play_events != nullptr) play_events->clock_restarting();
            time_left = gs.training_mode != 0 ? 990 : 60;
            locate(60, 7);
            con_printf("TIME=%3d", time_left);
            gs.tick_count = 0;
            second_deadline = SECOND_TICKS;
            move_deadline = MOVE_TICKS;
            now = 0;
          }
          if (settle_reveal_steps(next_threshold)) {
            return round_lost(TEXT_UNDER_SCORE, RoundEnd::UNDER_SCORE);
          }
        }
      }
      if (!(gs.key_group3 & KEY_RETURN)) confirm_armed = 1;

      if (gs.stage == 3 && gs.reveal_steps >= ALL_CLEAR_STEPS) return all_clear();

      if (gs.key_group7 & KEY_HELP) {
        help_screen();
        now = gs.tick_count;
      }
      if (gs.key_group7 & KEY_HOME) {
        shell_escape();
        now = gs.tick_count;
      }
      if (passed(now, move_deadline, MOVE_TICKS)) {
        move_deadline = static_cast<uint16_t>(now + MOVE_TICKS);
        move_cursor();
      }
    }

    if (key_held(key::ESC)) {
      if (key_held(key::SHIFT)) {
        tell_end(RoundEnd::QUIT);
        gs.reload_stage = 1;
        return 1;
      }
      tell_end(RoundEnd::ABANDONED);
      gs.reload_stage = 0;
      return 0;
    }
  }

  if (gs.training_mode == 1) {
    tell_end(RoundEnd::TRAINING_END);
    return training_end();
  }
  // The last stage has no stage after it: 12000 exactly wins it as well,
  // and the eighth step, reached but not passed, counts so that the replay
  // shows the whole picture.
  if (gs.stage == 3) {
    gs.reveal_steps = ALL_CLEAR_STEPS;
    return all_clear();
  }
  tell_end(RoundEnd::CLEARED);
  stage_clear();
  gs.reload_stage = 1;
  return 0;
}

}  // namespace torva
