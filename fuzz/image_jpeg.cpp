// The JPEG reader (baseline, progressive, CMYK), through fitting and the
// colours.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t signature[] = {0xFF, 0xD8, 0xFF};
  fuzz::read_image(signature, sizeof signature, data, size);
  return 0;
}
