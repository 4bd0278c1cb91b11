// The built-in picture pack: rgb.dat and its four pictures, made at build
// time by tools/mkpictures and embedded in the program.
#pragma once

#include <cstddef>

namespace torva {

struct PackFile {
  const char* name;
  const unsigned char* data;  // null for a built-in picture, which make() gives
  std::size_t size;
  // A built-in picture's bytes, made from its pixels when the game first
  // opens it: not at start-up, which they would slow by milliseconds in
  // the page (most of its start before the first frame).
  const unsigned char* (*make)() = nullptr;
  const unsigned char* bytes() const { return data != nullptr ? data : make(); }
};

extern const PackFile PICTURE_PACK[];
extern const std::size_t PICTURE_PACK_COUNT;

// A picture file made from its header and its pixels, two a byte (the left
// one in the high nibble), w a multiple of 8: the program keeps its
// pictures so, a quarter smaller in gzip than the file's groups of planes.
// Made once; the bytes stay for the program's life.
const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h);
// The size of such a picture file.
constexpr std::size_t picture_file_size(std::size_t header_size, int w, int h) {
  return header_size + static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(h) * 4;
}

}  // namespace torva
