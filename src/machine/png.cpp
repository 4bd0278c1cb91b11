#include "machine/png.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace machine {

namespace {
// Far above any frame we write; keeps a hostile header from asking for
// gigabytes.
constexpr png_uint_32 MAX_SIDE = 16384;

void say(std::string* error, const std::string& what) {
  if (error) *error = what;
}
}  // namespace

bool write_png(const std::string& path, const uint32_t* pixels, int w, int h, std::string* error) {
  if (w <= 0 || h <= 0 || static_cast<png_uint_32>(w) > MAX_SIDE || static_cast<png_uint_32>(h) > MAX_SIDE) {
    say(error, path + ": bad picture size");
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    rgb[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    say(error, path + ": " + image.message);
    png_image_free(&image);
    std::remove(path.c_str());  // no half-written file behind
    return false;
  }
  return true;
}

bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int* w, int* h, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    say(error, path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > MAX_SIDE || image.height > MAX_SIDE) {
    say(error, path + ": bad picture size");
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    say(error, path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  const size_t n = static_cast<size_t>(image.width) * image.height;
  pixels.resize(n);
  for (size_t i = 0; i < n; ++i)
    pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  if (w) *w = static_cast<int>(image.width);
  if (h) *h = static_cast<int>(image.height);
  return true;
}

}  // namespace machine
