#include <cstdlib>
#include <string>

#include "machine/keys.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/process.h"
#include "pc98/screen_copy.h"
#include "screens/screens.h"
#include "state/game_state.h"

namespace torva {

namespace {

// COMSPEC names the command interpreter; on a host without one, the user's
// own shell, else the system's.
std::string command_shell() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return v;
  }
  return "/bin/sh";
}

}  // namespace

void shell_escape() {
  const uint16_t away_ticks = gs.tick_count;
  while (key_held(machine::key::HOME)) {
  }
  flush_keys();
  save_text_screen();
  clear_screen();
  set_color(7);
  stop_key_restore();
  graphics_off();
  cursor_on();
  show_function_keys(1);
  // Its exit status, or a failure to start it, changes nothing here.
  run_program(command_shell());
  show_function_keys(0);
  cursor_off();
  graphics_on();
  stop_key_disable();
  restore_text_screen();
  // A RETURN still held from the shell is not a confirm.
  while (key_held(machine::key::RETURN)) {
  }
  flush_keys();
  gs.tick_count = away_ticks;
}

}  // namespace torva
