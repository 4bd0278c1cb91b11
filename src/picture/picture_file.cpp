#include <cstdio>

#include "flow/game_state.h"
#include "pc98/console.h"
#include "pc98/graphics.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "picture/picture_texts.h"

namespace torva {

namespace {

constexpr int LINES = GRAPHICS_H;
constexpr int BYTE_COLUMNS = PLANE_BYTE_COLUMNS;

// Reads the pixel data of the rectangle into the planes, four bytes (blue,
// red, green, intensity) per byte column. Bytes that would fall outside the
// screen are read and dropped; the end of the file ends the data.
void read_planes(std::FILE* f, int left, int top, int right, int bottom) {
  for (int y = top; y <= bottom; ++y) {
    const int n = (right - left) / 8 + 1;
    int c = left / 8;
    for (int k = 0; k < n; ++k, ++c) {
      int b[4];
      for (int p = 0; p < 4; ++p) b[p] = std::fgetc(f);
      if (b[3] == EOF) return;
      if (y < 0 || y >= LINES || c < 0 || c >= BYTE_COLUMNS) continue;
      const uint8_t bytes[4] = {static_cast<uint8_t>(b[0]), static_cast<uint8_t>(b[1]),
                                static_cast<uint8_t>(b[2]), static_cast<uint8_t>(b[3])};
      put_plane_bytes(y * BYTE_COLUMNS + c, bytes);
    }
  }
}

}  // namespace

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
  if (std::fscanf(f, "%3d,%3d,%3d,%3d", &left, &top, &right, &bottom) != 4) {
    std::fclose(f);
    data_file_unreadable(TEXT_CANT_READ_PICTURE, data_path(name));
  }
  read_planes(f, left, top, right, bottom);
  std::fclose(f);
}

}  // namespace torva
