// The built-in picture pack: rgb.dat and its four pictures, made at build
// time by tools/mkpictures and embedded in the program.
#pragma once

#include <cstddef>
#include <cstdio>

namespace torva {

// A picture kept as its header and its pixels, two a byte (the left one in
// the high nibble), w a multiple of 8.
struct PackPixels {
  const char* header;
  const unsigned char* pixels;
  int w, h;
};

// A file of a pack: its bytes, or (a built-in picture) none and the pixels
// its bytes are made of as they are read (open_pack_pixels).
struct PackFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
  const PackPixels* pixels = nullptr;
};

// PICTURE_PACK_COUNT files.
const PackFile* picture_pack();
extern const std::size_t PICTURE_PACK_COUNT;

// A stream of the picture file of p: its bytes made as they are read, so
// that no copy of the whole file is ever made. Null when none can be made.
std::FILE* open_pack_pixels(const PackPixels& p);

// A picture file made from its header and its pixels, two a byte (the left
// one in the high nibble), w a multiple of 8: the program keeps its
// pictures so, a quarter smaller in gzip than the file's groups of planes.
// The caller owns the bytes (delete[]).
const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h);
// The size of such a picture file.
constexpr std::size_t picture_file_size(std::size_t header_size, int w, int h) {
  return header_size + static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(h) * 4;
}

}  // namespace torva
