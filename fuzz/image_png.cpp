// The PNG reader, through fitting and the colours.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fuzz::read_image(signature, sizeof signature, data, size);
  return 0;
}
