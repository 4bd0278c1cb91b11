#include "picture/picture_pack.h"

#include <bit>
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

// The four plane bytes of eight pixels (four bytes of pixels), the leftmost
// pixel in each plane's high bit; byte p of the value is plane p's.
inline uint32_t group_of(const unsigned char* eight) {
  return PLANE_BITS.of[eight[0]] << 6 | PLANE_BITS.of[eight[1]] << 4 | PLANE_BITS.of[eight[2]] << 2 |
         PLANE_BITS.of[eight[3]];
}

// count groups from group first, into out (four bytes each).
void put_groups(const unsigned char* pixels, std::size_t first, std::size_t count, unsigned char* out) {
  const unsigned char* eight = pixels + first * 4;
  for (std::size_t g = 0; g < count; ++g, eight += 4, out += 4) {
    const uint32_t v = group_of(eight);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &v, 4);
    } else {
      for (int p = 0; p < 4; ++p) out[p] = static_cast<unsigned char>(v >> (8 * p));
    }
  }
}

// A picture file read as it is made.
struct PixelStream {
  PackPixels p;
  std::size_t head, size, at = 0;
};

ssize_t read_pixels(void* cookie, char* buf, std::size_t n) {
  PixelStream& s = *static_cast<PixelStream*>(cookie);
  if (s.at >= s.size) return 0;
  if (n > s.size - s.at) n = s.size - s.at;
  unsigned char* out = reinterpret_cast<unsigned char*>(buf);
  const std::size_t asked = n;
  for (; n > 0 && s.at < s.head; --n) *out++ = static_cast<unsigned char>(s.p.header[s.at++]);
  // Bytes of a group cut by the read, one at a time; whole groups at once.
  auto one = [&] {
    const std::size_t b = s.at - s.head;
    *out++ = static_cast<unsigned char>(group_of(s.p.pixels + b / 4 * 4) >> (8 * (b % 4)));
    ++s.at;
    --n;
  };
  while (n > 0 && (s.at - s.head) % 4 != 0) one();
  const std::size_t whole = n / 4;
  put_groups(s.p.pixels, (s.at - s.head) / 4, whole, out);
  out += whole * 4;
  s.at += whole * 4;
  n -= whole * 4;
  while (n > 0) one();
  return static_cast<ssize_t>(asked);
}

int close_pixels(void* cookie) {
  delete static_cast<PixelStream*>(cookie);
  return 0;
}

}  // namespace

std::FILE* open_pack_pixels(const PackPixels& p) {
  const std::size_t head = std::strlen(p.header);
  auto* s = new PixelStream{p, head, picture_file_size(head, p.w, p.h)};
  std::FILE* f = fopencookie(s, "rb", cookie_io_functions_t{read_pixels, nullptr, nullptr, close_pixels});
  if (f == nullptr) delete s;
  return f;
}

const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h) {
  const std::size_t head = std::strlen(header);
  unsigned char* out = new unsigned char[picture_file_size(head, w, h)];
  std::memcpy(out, header, head);
  put_groups(pixels, 0, static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(h), out + head);
  return out;
}

}  // namespace torva
