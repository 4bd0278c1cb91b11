#include <cstdio>

#include "picture/data_files.h"
#include "picture/picture.h"
#include "picture/picture_io.h"
#include "picture/picture_labels.h"
#include "picture/picture_texts.h"
#include "state/game_state.h"

namespace torva {

void load_picture_list() {
  if (gs.training_mode) return;
  std::FILE* f = open_data_file("rgb.dat");
  if (f == nullptr) data_file_unreadable(TEXT_CANT_OPEN_LIST, data_path("rgb.dat"));
  gs.picture_last = static_cast<int16_t>(std::fgetc(f));
  // The tables hold six pictures; entries beyond them are not read.
  if (gs.picture_last > PICTURE_SLOTS - 1) gs.picture_last = PICTURE_SLOTS - 1;
  for (int i = 0; i <= gs.picture_last; ++i) {
    read_name_field(f, gs.picture_names[i]);
    for (int j = 0; j < 16; ++j) {
      // A byte past the end reads as FFh, which the tables hold as -1.
      gs.pal_target_r[i][j] = static_cast<int8_t>(std::fgetc(f));
      gs.pal_target_g[i][j] = static_cast<int8_t>(std::fgetc(f));
      gs.pal_target_b[i][j] = static_cast<int8_t>(std::fgetc(f));
    }
  }
  std::fclose(f);
  load_picture_labels();
}

}  // namespace torva
