/*
 * Converts between 32-bit pixels and PNG files through libpng's simplified API. Both writers
 * encode the whole picture in memory first and only then hand the bytes to write_output_file, so a
 * picture that fails to encode touches no file. The reader goes the other way, checking the size
 * in the header before it allocates for the pixels. Each failure returns false with a message that
 * starts with the shown path.
 */
#include "machine/png.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/host_names.h"
#include "machine/out_file.h"

namespace machine {

namespace {
// Far above any frame we write; keeps a hostile header from asking for
// gigabytes.
constexpr png_uint_32 MAX_SIDE = 16384;

// Screenshots of one second: stem.png, stem-2.png ... as far as this.
constexpr int MAX_SAME_STEM = 999;

void say(std::string* error, const std::string& what) {
  if (error) *error = what;
}

// The frame as libpng's simplified API takes it; false on a bad size.
bool prepare(const std::string& name, const uint32_t* pixels, int w, int h, png_image* image,
             std::vector<uint8_t>* rgb, std::string* error) {
  // The sign is tested before the casts, which would turn a negative side into a huge unsigned
  // one.
  if (w <= 0 || h <= 0 || static_cast<png_uint_32>(w) > MAX_SIDE || static_cast<png_uint_32>(h) > MAX_SIDE) {
    say(error, shown_path(name) + ": bad picture size");
    return false;
  }
  rgb->resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) {
    (*rgb)[i * 3] = static_cast<uint8_t>(pixels[i] >> 16);
    (*rgb)[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    (*rgb)[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // libpng expects the struct zeroed apart from the version before first use; the rest is then
  // filled in for a packed RGB picture.
  std::memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  image->width = static_cast<png_uint_32>(w);
  image->height = static_cast<png_uint_32>(h);
  image->format = PNG_FORMAT_RGB;
  return true;
}

// The frame as the bytes of a PNG file; false with *error set.
bool encode(const std::string& name, const uint32_t* pixels, int w, int h, std::vector<uint8_t>* out,
            std::string* error) {
  png_image image;
  std::vector<uint8_t> rgb;
  if (!prepare(name, pixels, w, h, &image, &rgb, error)) return false;
  png_alloc_size_t size = 0;
  // With no buffer, this call only reports the size needed; the second call writes into a buffer
  // of that size.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
    out->resize(size);
    if (png_image_write_to_memory(&image, out->data(), &size, 0, rgb.data(), 0, nullptr)) {
      // The second call sets size to the bytes really written, so any surplus is cut off.
      out->resize(size);
      return true;
    }
  }
  // The message lives inside image, so it is copied out before the struct is freed.
  say(error, shown_path(name) + ": " + image.message);
  png_image_free(&image);
  return false;
}
}  // namespace

bool write_png(const std::string& path, const uint32_t* pixels, int w, int h, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encode(path, pixels, w, h, &bytes, error)) return false;
  std::string why;
  if (!write_output_file(path, bytes.data(), bytes.size(), false, &why)) {
    say(error, shown_path(path) + ": " + why);
    return false;
  }
  return true;
}

bool write_new_png(const std::string& stem, const uint32_t* pixels, int w, int h, std::string* name,
                   std::string* error) {
  std::vector<uint8_t> bytes;
  if (!encode(stem + ".png", pixels, w, h, &bytes, error)) return false;
  // O_EXCL refuses any name that is there, a symlink too (dangling or not):
  // it is passed over for the next.
  std::string path, why;
  // Starting at EEXIST lets the loop run the first time. Afterwards only a taken name goes on to
  // the next: a full disk, for example, leaves 0 here and ends the search, with why telling the
  // reason.
  int open_errno = EEXIST;
  for (int n = 1; open_errno == EEXIST && n <= MAX_SAME_STEM; ++n) {
    // n = 1 gives stem.png, n = 2 gives stem-2.png, and the last try is stem-999.png.
    path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    if (write_output_file(path, bytes.data(), bytes.size(), true, &why, &open_errno)) {
      *name = path;
      return true;
    }
  }
  say(error, shown_path(path) + ": " + why);
  return false;
}

bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int* w, int* h, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    say(error, shown_path(path) + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  if (image.width == 0 || image.height == 0 || image.width > MAX_SIDE || image.height > MAX_SIDE) {
    say(error, shown_path(path) + ": bad picture size");
    png_image_free(&image);
    return false;
  }
  // Set between the two read calls, this makes libpng convert whatever the file holds to three
  // bytes a pixel, which the loop below relies on.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    say(error, shown_path(path) + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  const size_t n = static_cast<size_t>(image.width) * image.height;
  pixels.resize(n);
  for (size_t i = 0; i < n; ++i)
    pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 | static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
  // The sizes are set only on success, and either pointer may be null.
  if (w) *w = static_cast<int>(image.width);
  if (h) *h = static_cast<int>(image.height);
  return true;
}

}  // namespace machine
