#include <cstdio>

#include "flow/game_state.h"
#include "machine/machine.h"
#include "pc98/console.h"
#include "picture/data_files.h"
#include "picture/graphics.h"
#include "picture/picture.h"
#include "picture/picture_io.h"
#include "picture/picture_texts.h"

namespace torva {

void load_picture() {
  if (gs.training_mode) return;
  graphics_off();
  clear_planes();
  set_color(7);
  locate(34, 15);
  print_dollar(TEXT_DATA_READING);
  // stage is 0..5 wherever it comes from; the slot is always inside the table.
  const char* name = gs.picture_names[static_cast<unsigned>(gs.stage) % PICTURE_SLOTS];
  std::FILE* f = open_data_file(name);
  if (f == nullptr) data_file_unreadable(TEXT_CANT_READ_PICTURE, data_path(name));
  if (gs.stage == 3) fill_planes();
  int left = 0, top = 0, right = 0, bottom = 0;
  if (!read_picture_header(f, &left, &top, &right, &bottom)) {
    std::fclose(f);
    data_file_unreadable(TEXT_CANT_READ_PICTURE, data_path(name));
  }
  uint8_t* const planes[4] = {plane_memory(0), plane_memory(1), plane_memory(2), plane_memory(3)};
  read_picture_planes(f, left, top, right, bottom, planes);
  std::fclose(f);
  machine::the_machine().touch();
}

}  // namespace torva
