// The image readers as the pack makers use them: a file that begins with
// the format's signature, read as for the screen (a JPEG at a reduced size
// where it can be), then fitted and brought to sixteen colours. The fitted
// size is small, so that the readers get most of the time.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pack/pack.h"

namespace fuzz {

inline void read_image(const uint8_t* signature, size_t signature_size, const uint8_t* data, size_t size) {
  using namespace torva::pack;
  // A file in memory, opened by path as the readers want.
  static const int fd = memfd_create("image", 0);
  if (fd < 0) abort();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, signature, signature_size, 0) != static_cast<ssize_t>(signature_size) ||
      (size > 0 && pwrite(fd, data, size, static_cast<off_t>(signature_size)) != static_cast<ssize_t>(size)))
    abort();
  Image im;
  std::string why;
  if (!load_image("/proc/self/fd/" + std::to_string(fd), SCREEN_W, SCREEN_H, &im, &why)) return;
  if (im.w <= 0 || im.h <= 0 || im.rgb.size() != static_cast<size_t>(im.w) * im.h * 3) abort();
  const Image fitted = fit_image(im, 64, 40, size % 2 == 1);
  const Dither dither[] = {Dither::none, Dither::ordered, Dither::diffusion};
  const Quantised q = quantise(fitted, dither[size % 3], 1.0f);
  if (q.index.size() != 64u * 40u) abort();
  for (uint8_t c : q.index)
    if (c > 15) abort();
}

}  // namespace fuzz
