// A one-line announcement in a blank window for three seconds.
#include <cstring>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/screen_copy.h"
#include "pc98/timer.h"
#include "screens/screens.h"

namespace torva {

void message_box(const char* text) {
  graphics_off();
  // Centred by its bytes, the "$" included.
  const int length = static_cast<int>(std::strlen(text));
  set_color(7);
  locate(26, 12);
  print_dollar("                            $");
  for (int top = 12; top <= 14; ++top) scroll_region_down(26, top, 53, 14);
  locate(40 - length / 2, 13);
  print_dollar(text);
  wait_ticks(300);
  flush_keys();
}

}  // namespace torva
