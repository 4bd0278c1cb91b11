#include "picture/picture_io.h"

#include <cstring>
#include <vector>

#include "pc98/graphics.h"

namespace torva {

namespace {
constexpr int LINES = GRAPHICS_H;
constexpr int BYTE_COLUMNS = PLANE_BYTE_COLUMNS;
}  // namespace

bool picture_name_allowed(const char* name) {
  if (name[0] == '\0') return false;
  if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return false;
  return std::strcmp(name, "..") != 0;
}

int read_name_field(std::FILE* f, char* slot) {
  char field[9];
  int n = 0;
  while (n < 8) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    field[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (n == 0) return 0;
  field[n] = '\0';
  int i = 0;
  for (; i < n && field[i] != '\0'; ++i) slot[i] = field[i];
  slot[i] = '\0';
  return n;
}

bool read_picture_header(std::FILE* f, int* left, int* top, int* right, int* bottom) {
  return std::fscanf(f, "%3d,%3d,%3d,%3d", left, top, right, bottom) == 4;
}

long picture_groups(int left, int top, int right, int bottom) {
  if (top > bottom) return 0;
  const long n = (right - left) / 8 + 1;
  return n > 0 ? n * (static_cast<long>(bottom) - top + 1) : 0;
}

long read_picture_planes(std::FILE* f, int left, int top, int right, int bottom, uint8_t* const planes[4]) {
  const int n = (right - left) / 8 + 1;
  if (n <= 0 || bottom < top) return 0;
  // The data in one read: the header's three digits a side bound its size.
  std::vector<uint8_t> data(static_cast<size_t>(bottom - top + 1) * static_cast<size_t>(n) * 4);
  const long groups = static_cast<long>(std::fread(data.data(), 1, data.size(), f) / 4);
  long g = 0;
  for (int y = top; y <= bottom; ++y) {
    int c = left / 8;
    for (int k = 0; k < n; ++k, ++c, ++g) {
      if (g >= groups) return groups;
      if (y < 0 || y >= LINES || c < 0 || c >= BYTE_COLUMNS) continue;
      for (int p = 0; p < 4; ++p) planes[p][y * BYTE_COLUMNS + c] = data[static_cast<size_t>(g) * 4 + static_cast<size_t>(p)];
    }
  }
  return groups;
}

}  // namespace torva
