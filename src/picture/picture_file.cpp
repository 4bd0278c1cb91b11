#include <cstdio>
#include <vector>

#include "flow/game_state.h"
#include "machine/machine.h"
#include "pc98/console.h"
#include "picture/data_files.h"
#include "picture/graphics.h"
#include "picture/picture.h"
#include "picture/picture_texts.h"

namespace torva {

namespace {

constexpr int LINES = machine::SCREEN_H;
constexpr int BYTE_COLUMNS = machine::SCREEN_W / 8;

// Reads the pixel data of the rectangle into the planes, four bytes (blue,
// red, green, intensity) per byte column. Bytes that would fall outside the
// screen are read and dropped; the end of the file ends the data. The data
// comes in one read: the rectangle's size bounds it (three digits a side).
void read_planes(std::FILE* f, int left, int top, int right, int bottom) {
  uint8_t* planes[4] = {plane_memory(0), plane_memory(1), plane_memory(2), plane_memory(3)};
  const int n = (right - left) / 8 + 1;
  if (n <= 0 || bottom < top) return;
  std::vector<uint8_t> data(static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(n) * 4);
  const size_t groups = std::fread(data.data(), 1, data.size(), f) / 4;
  size_t g = 0;
  for (int y = top; y <= bottom; ++y) {
    int c = left / 8;
    for (int k = 0; k < n; ++k, ++c, ++g) {
      if (g >= groups) return;
      if (y < 0 || y >= LINES || c < 0 || c >= BYTE_COLUMNS) continue;
      for (int p = 0; p < 4; ++p) planes[p][y * BYTE_COLUMNS + c] = data[g * 4 + static_cast<size_t>(p)];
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
  machine::the_machine().touch();
}

}  // namespace torva
