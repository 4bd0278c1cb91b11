// PNG through libpng's simplified API, JPEG through libjpeg-turbo with its
// errors and warnings turned into a failure (its default is to end the
// program, or to carry on with grey where the data is missing).
#include <sys/stat.h>

#include <cerrno>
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

// Whatever a header claims, no more than this is allocated for one image.
constexpr long long MAX_PIXELS = 1LL << 27;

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
constexpr size_t MAX_FILE = size_t{1} << 30;

// The rest of the file; false with *why when it cannot be read or is larger
// than any image we take (a device that never ends).
bool read_rest(std::FILE* f, std::vector<unsigned char>* data, std::string* why) {
  struct stat st;
  // A byte more than the file, for the read that finds its end.
  if (fstat(fileno(f), &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) < MAX_FILE)
    data->reserve(static_cast<size_t>(st.st_size) + 1);
  for (;;) {
    if (data->size() == data->capacity()) {
      if (data->size() >= MAX_FILE) {
        *why = "image too large";
        return false;
      }
      data->reserve(data->capacity() * 2 + (1 << 16));
    }
    const size_t had = data->size();
    data->resize(data->capacity());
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

bool load_jpeg(std::FILE* f, int need_w, int need_h, Image* out, std::string* why) {
  // The whole file in memory: the decoder then always takes its fast path
  // through the entropy-coded data, never waiting on a small buffer. Read
  // before the jump is set, which no object made after it may be skipped by.
  std::vector<unsigned char> data;
  if (!read_rest(f, &data, why)) return false;
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_warning;
  err.message[0] = '\0';
  // Kept outside the jump's reach: what a longjmp may leave unchanged.
  Image* volatile result = out;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (err.mgr.msg_code == JERR_EMPTY_IMAGE) *why = "image of zero size";
    else *why = std::string("truncated or corrupt JPEG (") + err.message + ")";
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
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > 4 * MAX_PIXELS) {
    jpeg_destroy_decompress(&cinfo);
    *why = "image too large";
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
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
    jpeg_destroy_decompress(&cinfo);
    *why = "image too large";
    return false;
  }
  jpeg_start_decompress(&cinfo);
  result->w = static_cast<int>(cinfo.output_width);
  result->h = static_cast<int>(cinfo.output_height);
  result->rgb.assign(static_cast<size_t>(result->w) * result->h * 3, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &result->rgb[static_cast<size_t>(cinfo.output_scanline) * result->w * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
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
    *why = "image too large";
    return false;
  }
  image.format = PNG_FORMAT_RGB;  // transparency over black, the screen's background
  out->w = static_cast<int>(image.width);
  out->h = static_cast<int>(image.height);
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
