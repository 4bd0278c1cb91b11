/*
 * Gives display, timer and keys back around the farewell text, then ends the program;
 * farewell_line rebuilds that text for the host.
 */
#include "state/quit.h"

#include "machine/textcodes.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/process.h"
#include "pc98/timer.h"
#include "state/quit_texts.h"

namespace torva {

void quit_game(int status) {
  set_palette(0, 0, 0, 0);
  show_function_keys(1);
  cursor_on();
  set_color(7);
  timer_remove();
  print_dollar(TEXT_FAREWELL);
  flush_keys();
  stop_key_restore();
  end_program(status, true);
}

std::string farewell_line() {
  std::string line = shown_text(TEXT_FAREWELL);
  // The "$" must be there: erase throws when find returns npos.
  line.erase(line.find('$'));
  // For an all-blank line npos + 1 is 0, which empties it.
  line.erase(line.find_last_not_of(' ') + 1);
  return machine::sjis_to_utf8(line);
}

}  // namespace torva
