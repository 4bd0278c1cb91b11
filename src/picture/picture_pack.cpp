/*
 * Serves a pack file's bytes, either straight from stored data or built on demand from packed
 * pixels. open_pack_file offers them as a stream and picture_of_pixels as one whole buffer, both
 * pixel cases going through pack_file_bytes.
 */
#include "picture/picture_pack.h"

#include <algorithm>
#include <cstring>

#include "pc98/files.h"

namespace torva {

void pack_file_bytes(const PackFile& f, std::size_t at, unsigned char* out, std::size_t n) {
  if (f.data != nullptr) {
    std::memcpy(out, f.data + at, n);
    return;
  }
  const std::size_t head = std::strlen(f.header);
  if (at < head) {
    // When the range ends inside the header, n drops to 0 and the loop below does not run.
    const std::size_t k = std::min(n, head - at);
    std::memcpy(out, f.header + at, k);
    out += k, at += k, n -= k;
  }
  // Groups of eight pixels, a byte of each plane a group.
  const std::size_t cols = static_cast<std::size_t>(f.w / 8);
  for (std::size_t q = at - head, end = q + n; q < end; ++q) {
    const std::size_t group = q / 4, y = group / cols, c = group % cols;
    const int plane = static_cast<int>(q % 4);
    const unsigned char* eight = f.pixels + (y * static_cast<std::size_t>(f.w) + c * 8) / 2;
    unsigned char byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const int index = bit % 2 == 0 ? eight[bit / 2] >> 4 : eight[bit / 2] & 0xF;
      // The leftmost pixel lands in bit 80h.
      if (index >> plane & 1) byte |= static_cast<unsigned char>(0x80 >> bit);
    }
    *out++ = byte;
  }
}

std::FILE* open_pack_file(const PackFile& f) {
  if (f.data != nullptr) return open_memory(f.data, f.size);
  return open_made(
      f.size,
      [](const void* from, std::size_t at, unsigned char* out, std::size_t n) {
        pack_file_bytes(*static_cast<const PackFile*>(from), at, out, n);
      },
      &f);
}

const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h) {
  // The null data pointer is what sends pack_file_bytes to the pixels.
  const PackFile f{"", nullptr, picture_file_size(std::strlen(header), w, h), header, pixels, w, h};
  unsigned char* out = new unsigned char[f.size];
  pack_file_bytes(f, 0, out, f.size);
  return out;
}

}  // namespace torva
