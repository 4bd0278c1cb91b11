#include <cstdio>

#include "flow/game_state.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "picture/picture_texts.h"

namespace torva {

namespace {

// One text line of at most 8 bytes; a line feed read ends it and belongs to
// it. Nothing read (end of file): the slot keeps what it held.
void read_name_field(std::FILE* f, char* slot) {
  char field[9];
  int n = 0;
  while (n < 8) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    field[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return;
  field[n] = '\0';
  // The name is the field up to its first NUL byte.
  int i = 0;
  for (; i < n && field[i] != '\0'; ++i) slot[i] = field[i];
  slot[i] = '\0';
}

}  // namespace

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
}

}  // namespace torva
