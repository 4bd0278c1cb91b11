#include "picture/picture_pack.h"

#include <cstring>

namespace torva {

const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h) {
  const std::size_t head = std::strlen(header);
  // Kept, as the pack's files are, for as long as the program runs.
  unsigned char* out = new unsigned char[picture_file_size(head, w, h)];
  std::memcpy(out, header, head);
  unsigned char* at = out + head;
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < w / 8; ++c) {
      const unsigned char* eight = pixels + (static_cast<std::size_t>(y) * w + c * 8) / 2;
      for (int plane = 0; plane < 4; ++plane) {
        unsigned char byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int index = bit % 2 == 0 ? eight[bit / 2] >> 4 : eight[bit / 2] & 0xF;
          if (index >> plane & 1) byte |= static_cast<unsigned char>(0x80 >> bit);
        }
        *at++ = byte;
      }
    }
  return out;
}

}  // namespace torva
