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

extern const PackFile PICTURE_PACK[];
extern const std::size_t PICTURE_PACK_COUNT;

}  // namespace torva
