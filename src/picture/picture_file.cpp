#include <cstdio>
#include <cstring>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "picture/picture_io.h"
#include "picture/picture_texts.h"
#include "state/game_state.h"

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
  // Read over what the planes hold (the fourth stage's mat), then shown whole.
  static uint8_t buffer[4][PLANE_SHOWN_BYTES];
  for (int p = 0; p < 4; ++p) std::memcpy(buffer[p], plane_memory(p), PLANE_SHOWN_BYTES);
  uint8_t* const planes[4] = {buffer[0], buffer[1], buffer[2], buffer[3]};
  read_picture_planes(f, left, top, right, bottom, planes);
  std::fclose(f);
  put_planes(planes);
}

}  // namespace torva
