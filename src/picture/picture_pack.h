// The built-in picture pack: rgb.dat and its four pictures, made at build
// time by tools/mkpictures and embedded in the program.
#pragma once

#include <cstddef>
#include <cstdio>

namespace torva {

struct PackFile {
  const char* name;
  const unsigned char* data;  // the file's bytes; null for a picture kept as pixels
  std::size_t size;
  // A picture kept as pixels, two a byte (the left one in the high nibble),
  // w a multiple of 8, after its header: the program keeps its pictures
  // so, a quarter smaller in gzip than the file's groups of planes, and
  // makes the file's bytes as they are read.
  const char* header = nullptr;
  const unsigned char* pixels = nullptr;
  int w = 0, h = 0;
};

extern const PackFile PICTURE_PACK[];
extern const std::size_t PICTURE_PACK_COUNT;

// Bytes [at, at + n) of f's file, n within its size.
void pack_file_bytes(const PackFile& f, std::size_t at, unsigned char* out, std::size_t n);
// f's file opened for reading; nullptr when it cannot be.
std::FILE* open_pack_file(const PackFile& f);
// A picture file made whole from its header and its pixels (as above).
// The caller deletes it (delete[]).
const unsigned char* picture_of_pixels(const char* header, const unsigned char* pixels, int w, int h);
// The size of such a picture file.
constexpr std::size_t picture_file_size(std::size_t header_size, int w, int h) {
  return header_size + static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(h) * 4;
}

}  // namespace torva
