#include "state/game_state.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "pc98/keyboard.h"
#include "pc98/timer.h"
#include "picture/picture.h"
#include "picture/picture_labels.h"
#include "screens/screens.h"
#include "screens/screens_texts.h"

namespace torva {

void picture_viewer() {
  if (gs.training_mode) return;
  graphics_off();
  clear_screen();
  clear_planes();
  print_at(36, 12, TEXT_CG_MODE);
  wait_ticks(150);
  print_at(36, 12, TEXT_BLANK_8);
  // load_picture and palette_full work on stage: it names the picture shown.
  const int16_t entry_stage = gs.stage;
  for (int i = 0; i <= gs.picture_last; ++i) {
    gs.stage = static_cast<int16_t>(i);
    load_picture();
    print_at(34, 15, TEXT_BLANK_13);
    palette_full();
    graphics_on();
    set_color(7);
    if (i == gs.picture_last) set_color(0);
    print_at(10, 23, TEXT_PUSH_SPACE);
    locate(1, 1);
    // Only the four stage pictures have names in the table; a pack's own
    // labels name any of its six.
    if (const char* own = own_picture_label(i)) con_printf("%s", own);
    else if (i < 4) con_printf("%s", PICTURE_LABELS[i]);
    flush_keys();
    while (getch() != ' ') {
    }
    print_at(10, 23, TEXT_BLANK_18);
    print_at(1, 1, TEXT_LABEL_BLANK);
    flush_keys();
    graphics_off();
  }
  gs.stage = entry_stage;
  set_color(7);
  print_at(35, 12, TEXT_GAME_START_VIEWER);
  wait_ticks(150);
}

}  // namespace torva
