#include "picture/picture_pack.h"

#include <cstdint>
#include <cstring>

namespace torva {

namespace {

// For a byte of two pixels, the two bits it gives each plane's byte: byte p
// of the value holds bit p of the left pixel (high) and of the right (low).
struct PlaneBits {
  uint32_t of[256];
  constexpr PlaneBits() : of() {
    for (int b = 0; b < 256; ++b) {
      uint32_t v = 0;
      for (int plane = 0; plane < 4; ++plane)
        v |= static_cast<uint32_t>((b >> (4 + plane) & 1) << 1 | (b >> plane & 1)) << (8 * plane);
      of[b] = v;
    }
  }
};
constexpr PlaneBits PLANE_BITS;

}  // namespace

const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h) {
  const std::size_t head = std::strlen(header);
  // Kept, as the pack's files are, for as long as the program runs.
  unsigned char* out = new unsigned char[picture_file_size(head, w, h)];
  std::memcpy(out, header, head);
  unsigned char* at = out + head;
  // Eight pixels are four bytes of pixels and one byte of each plane, the
  // leftmost pixel in the plane's high bit.
  const std::size_t groups = static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(h);
  const unsigned char* eight = pixels;
  for (std::size_t g = 0; g < groups; ++g, eight += 4, at += 4) {
    const uint32_t v = PLANE_BITS.of[eight[0]] << 6 | PLANE_BITS.of[eight[1]] << 4 | PLANE_BITS.of[eight[2]] << 2 |
                       PLANE_BITS.of[eight[3]];
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
  }
  return out;
}

}  // namespace torva
