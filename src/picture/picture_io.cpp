#include "picture/picture_io.h"

#include <cstring>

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
  long groups = 0;
  for (int y = top; y <= bottom; ++y) {
    const int n = (right - left) / 8 + 1;
    int c = left / 8;
    for (int k = 0; k < n; ++k, ++c) {
      int b[4];
      for (int p = 0; p < 4; ++p) b[p] = std::fgetc(f);
      if (b[3] == EOF) return groups;
      ++groups;
      if (y < 0 || y >= LINES || c < 0 || c >= BYTE_COLUMNS) continue;
      for (int p = 0; p < 4; ++p) planes[p][y * BYTE_COLUMNS + c] = static_cast<uint8_t>(b[p]);
    }
  }
  return groups;
}

}  // namespace torva
