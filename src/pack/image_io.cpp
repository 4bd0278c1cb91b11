// PNG through libpng's simplified API, JPEG through libjpeg-turbo with its
// errors and warnings turned into a failure (its default is to end the
// program, or to carry on with grey where the data is missing).
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "pack/pack.h"

namespace torva::pack {

namespace {

// Whatever a file claims, reading one image takes no more than this: the
// file's bytes, the decoder's own memory and the decoded pixels together
// (fitting then adds at most a third of it), so that neither program comes
// near 256 MB.
constexpr size_t MEMORY_BUDGET = size_t{160} << 20;
// The decoded pixels, three bytes each, are a part of it.
constexpr long long MAX_PIXELS = 1LL << 25;
// A JPEG is read at as little as 1/8 of its size, in one pass when it was
// written in one.
constexpr long long MAX_JPEG_PIXELS = 1LL << 29;

std::string megabytes(double bytes) {
  char s[32];
  std::snprintf(s, sizeof s, "%.0f MB", bytes / (1 << 20));
  return s;
}

std::string too_many_pixels(unsigned long long w, unsigned long long h, long long most) {
  return "image too large (" + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
         std::to_string(most >> 20) + " million)";
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void jpeg_warning(j_common_ptr cinfo, int level) {
  // A warning (level -1) is damaged data: a truncated file reads on as grey.
  if (level < 0) jpeg_fail(cinfo);
}

// No JPEG of an image we take is larger than this.
constexpr size_t MAX_FILE = size_t{48} << 20;

// The rest of the file; false with *why when it cannot be read or is larger
// than any image we take (a device that never ends).
bool read_rest(std::FILE* f, std::vector<unsigned char>* data, std::string* why) {
  const std::string too_long = "image too large (a JPEG file of more than " + megabytes(MAX_FILE) + ")";
  struct stat st;
  const bool sized = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
  if (sized && static_cast<unsigned long long>(st.st_size) > MAX_FILE) {
    *why = too_long;
    return false;
  }
  // A byte more than the file, for the read that finds its end.
  if (sized) data->reserve(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    // Never more than a byte past the largest taken, however it grows.
    if (data->size() > MAX_FILE) {
      *why = too_long;
      return false;
    }
    if (data->size() == data->capacity()) data->reserve(std::min(data->capacity() * 2 + (1 << 16), MAX_FILE + 1));
    const size_t had = data->size();
    data->resize(std::min(data->capacity(), MAX_FILE + 1));
    const size_t n = std::fread(data->data() + had, 1, data->size() - had, f);
    data->resize(had + n);
    if (n == 0) break;
  }
  if (std::ferror(f)) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

// The coefficients libjpeg keeps for the whole image when it cannot decode
// in one pass: 64 of two bytes per block, per component, in whole MCUs.
double coefficient_bytes(const jpeg_decompress_struct& cinfo) {
  double blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const auto up = [](double n, int m) { return m > 0 ? std::ceil(n / m) * m : n; };
    blocks += up(comp.width_in_blocks, comp.h_samp_factor) * up(comp.height_in_blocks, comp.v_samp_factor);
  }
  return blocks * sizeof(JBLOCK);
}

// One line of inks (0 none .. 255 full, or the other way round when
// inverted) as light.
void cmyk_to_rgb(const unsigned char* inks, int w, bool inverted, unsigned char* rgb) {
  for (int x = 0; x < w; ++x, inks += 4, rgb += 3) {
    const int k = inverted ? inks[3] : 255 - inks[3];
    for (int i = 0; i < 3; ++i) {
      const int c = inverted ? inks[i] : 255 - inks[i];
      rgb[i] = static_cast<unsigned char>((c * k + 127) / 255);
    }
  }
}

bool load_jpeg(std::FILE* f, int need_w, int need_h, Image* out, std::string* why) {
  // The whole file in memory: the decoder then always takes its fast path
  // through the entropy-coded data, never waiting on a small buffer. Read
  // before the jump is set, which no object made after it may be skipped by.
  std::vector<unsigned char> data, inks;
  if (!read_rest(f, &data, why)) return false;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_warning;
  err.message[0] = '\0';
  // Kept outside the jump's reach: what a longjmp may leave unchanged.
  Image* volatile result = out;
  volatile size_t taken = 0;  // of the budget, before libjpeg's own
  if (setjmp(err.jump)) {
    const int code = err.mgr.msg_code;
    // The whole-image buffer of a progressive (or multi-scan) file, which
    // libjpeg keeps at full size whatever the scaling.
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
      *why = "image too large to read (a JPEG of " + std::to_string(cinfo.image_width) + " x " +
             std::to_string(cinfo.image_height) + " in several scans needs " +
             megabytes(coefficient_bytes(cinfo) + taken) + ", more than the " + megabytes(MEMORY_BUDGET) +
             " an image may take)";
    else if (code == JERR_EMPTY_IMAGE) *why = "image of zero size";
    else *why = std::string("truncated or corrupt JPEG (") + err.message + ")";
    jpeg_destroy_decompress(&cinfo);
    result->rgb.clear();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.image_width == 0 || cinfo.image_height == 0) {
    jpeg_destroy_decompress(&cinfo);
    *why = "image of zero size";
    return false;
  }
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > MAX_JPEG_PIXELS) {
    *why = too_many_pixels(cinfo.image_width, cinfo.image_height, MAX_JPEG_PIXELS);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Print-ready photos are CMYK (or YCCK, which libjpeg gives as CMYK):
  // made RGB here, since libjpeg has no such conversion.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Adobe's programs write the inks inverted, and say so in their marker.
  const bool adobe_inverted = cmyk && cinfo.saw_Adobe_marker;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // The DCT scales down by 1/2, 1/4, 1/8 for almost nothing: as far as the
  // fitted size allows.
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  for (unsigned d = 8; d > 1; d /= 2)
    if (cinfo.image_width / d >= static_cast<unsigned>(need_w) && cinfo.image_height / d >= static_cast<unsigned>(need_h)) {
      cinfo.scale_denom = d;
      break;
    }
  // The picture is averaged down after this: the faster DCT and upsampling
  // leave no trace in it.
  cinfo.dct_method = JDCT_IFAST;
  cinfo.do_fancy_upsampling = FALSE;
  cinfo.do_block_smoothing = FALSE;
  jpeg_calc_output_dimensions(&cinfo);
  if (static_cast<long long>(cinfo.output_width) * cinfo.output_height > MAX_PIXELS) {
    *why = too_many_pixels(cinfo.output_width, cinfo.output_height, MAX_PIXELS);
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // What is left of the budget is libjpeg's; past it, it asks for a
  // backing store it does not have, and fails (see the jump above).
  const size_t pixels_bytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_height * 3;
  taken = data.size() + pixels_bytes + (cmyk ? static_cast<size_t>(cinfo.output_width) * 4 : 0);
  cinfo.mem->max_memory_to_use = taken < MEMORY_BUDGET ? static_cast<long>(MEMORY_BUDGET - taken) : 1;
  jpeg_start_decompress(&cinfo);
  result->w = static_cast<int>(cinfo.output_width);
  result->h = static_cast<int>(cinfo.output_height);
  result->own_w = static_cast<int>(cinfo.image_width);
  result->own_h = static_cast<int>(cinfo.image_height);
  result->rgb.assign(pixels_bytes, 0);
  inks.resize(cmyk ? static_cast<size_t>(result->w) * 4 : 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    unsigned char* rgb = &result->rgb[static_cast<size_t>(cinfo.output_scanline) * result->w * 3];
    JSAMPROW row = cmyk ? inks.data() : rgb;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) cmyk_to_rgb(inks.data(), result->w, adobe_inverted, rgb);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool load_png(std::FILE* f, const unsigned char* head, size_t got, Image* out, std::string* why) {
  // libpng calls a zero width or height only an invalid header.
  if (got >= 24 && std::memcmp(head + 12, "IHDR", 4) == 0 &&
      (std::memcmp(head + 16, "\0\0\0\0", 4) == 0 || std::memcmp(head + 20, "\0\0\0\0", 4) == 0)) {
    *why = "image of zero size";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, f)) {
    *why = std::string("corrupt PNG (") + image.message + ")";
    return false;
  }
  if (image.width == 0 || image.height == 0) {
    png_image_free(&image);
    *why = "image of zero size";
    return false;
  }
  if (static_cast<long long>(image.width) * image.height > MAX_PIXELS) {
    png_image_free(&image);
    *why = too_many_pixels(image.width, image.height, MAX_PIXELS);
    return false;
  }
  image.format = PNG_FORMAT_RGB;  // transparency over black, the screen's background
  out->w = out->own_w = static_cast<int>(image.width);
  out->h = out->own_h = static_cast<int>(image.height);
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, out->rgb.data(), 0, nullptr)) {
    *why = std::string("truncated or corrupt PNG (") + image.message + ")";
    png_image_free(&image);
    out->rgb.clear();
    return false;
  }
  return true;
}

}  // namespace

bool load_image(const std::string& path, int need_w, int need_h, Image* out, std::string* why) {
  *out = Image{};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  unsigned char magic[24] = {};
  const size_t got = std::fread(magic, 1, sizeof magic, f.get());
  if (std::ferror(f.get())) {
    *why = std::strerror(errno);
    return false;
  }
  if (got == 0) {
    *why = "empty file";
    return false;
  }
  std::rewind(f.get());
  static const unsigned char PNG_MAGIC[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 8 && std::memcmp(magic, PNG_MAGIC, 8) == 0) return load_png(f.get(), magic, got, out, why);
  if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return load_jpeg(f.get(), need_w, need_h, out, why);
  *why = "not a PNG or JPEG image";
  return false;
}

bool save_png(const std::string& path, const Image& im, std::string* why) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(im.w);
  image.height = static_cast<png_uint_32>(im.h);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, im.rgb.data(), 0, nullptr)) {
    *why = image.message;
    return false;
  }
  return true;
}

}  // namespace torva::pack
