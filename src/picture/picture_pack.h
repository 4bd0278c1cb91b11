// The built-in picture pack: rgb.dat and its four pictures, made at build
// time by tools/mkpictures and embedded in the program.
#pragma once

#include <cstddef>

namespace torva {

struct PackFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// PICTURE_PACK_COUNT files; the pictures' files are made at the first call
// (a run that shows none, or that ends at once, makes none).
const PackFile* picture_pack();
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
