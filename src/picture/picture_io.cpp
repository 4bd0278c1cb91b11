#include "picture/picture_io.h"

#include <algorithm>
#include <cstring>
#include <memory>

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
  // A row of groups a read (the header's three digits a side bound it), so
  // no copy of the whole picture is made; a short file ends the picture
  // where its data ends. (Not cleared first: only what fread filled is
  // looked at.)
  const size_t row_bytes = static_cast<size_t>(n) * 4;
  const std::unique_ptr<uint8_t[]> row(new uint8_t[row_bytes]);
  // Groups off the screen are read and dropped.
  const int c0 = left / 8;
  const int k_begin = std::max(0, -c0);
  long groups = 0;
  for (int y = top; y <= bottom; ++y) {
    const size_t got = std::fread(row.get(), 1, row_bytes, f);
    const long in_row = static_cast<long>(got / 4);
    groups += in_row;
    const long k_end = std::min({static_cast<long>(n), in_row, static_cast<long>(BYTE_COLUMNS) - c0});
    if (y >= 0 && y < LINES && k_end > k_begin) {
      const uint8_t* src = row.get() + static_cast<size_t>(k_begin) * 4;
      const int at = y * BYTE_COLUMNS + c0 + k_begin;
      uint8_t *b = planes[0] + at, *r = planes[1] + at, *gr = planes[2] + at, *i = planes[3] + at;
      for (long k = 0; k < k_end - k_begin; ++k, src += 4) {
        b[k] = src[0];
        r[k] = src[1];
        gr[k] = src[2];
        i[k] = src[3];
      }
    }
    if (got < row_bytes) break;
  }
  return groups;
}

}  // namespace torva
