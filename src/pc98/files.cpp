/*
 * Opens files for reading through the installed source, the host's file system unless another was
 * set, and presents bytes in memory or bytes made on demand as ordinary FILE streams. For the made
 * kind, open_made hands a Made record to the C library, which calls made_read and made_seek as the
 * stream is used and made_close to free the record.
 */
#include "pc98/files.h"

#include <sys/stat.h>

#include <new>

namespace torva {

namespace {

struct HostFiles : FileSource {
  bool is_file(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  // A directory opens for reading too, but holds no data.
  std::FILE* open(const std::string& path) override { return is_file(path) ? std::fopen(path.c_str(), "rb") : nullptr; }
};

HostFiles host_files;
FileSource* source = &host_files;

}  // namespace

void set_file_source(FileSource* s) { source = s != nullptr ? s : &host_files; }

bool file_exists(const std::string& path) { return source->is_file(path); }

std::FILE* open_file(const std::string& path) { return source->open(path); }

std::FILE* open_memory(const unsigned char* data, std::size_t size) {
  return fmemopen(const_cast<unsigned char*>(data), size, "rb");
}

namespace {

struct Made {
  std::size_t size, at = 0;
  MakeBytes make;
  const void* from;
};

ssize_t made_read(void* cookie, char* out, size_t n) {
  Made& f = *static_cast<Made*>(cookie);
  // made_seek keeps at within size, so the subtraction cannot wrap; at the end n becomes 0, which
  // stdio takes as end of file.
  if (n > f.size - f.at) n = f.size - f.at;
  f.make(f.from, f.at, reinterpret_cast<unsigned char*>(out), n);
  f.at += n;
  return static_cast<ssize_t>(n);
}

int made_seek(void* cookie, off64_t* offset, int whence) {
  Made& f = *static_cast<Made*>(cookie);
  const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(f.at) : static_cast<off64_t>(f.size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  const off64_t to = base + *offset;
  // The end itself is a valid place: with size 100, SEEK_END and -22 give 78, while +1 is refused
  // and leaves at unchanged.
  if (to < 0 || to > static_cast<off64_t>(f.size)) return -1;
  f.at = static_cast<std::size_t>(to);
  *offset = to;
  return 0;
}

int made_close(void* cookie) {
  delete static_cast<Made*>(cookie);
  return 0;
}

}  // namespace

std::FILE* open_made(std::size_t size, MakeBytes make, const void* from) {
  Made* f = new (std::nothrow) Made{size, 0, make, from};
  if (f == nullptr) return nullptr;
  std::FILE* file = fopencookie(f, "rb", cookie_io_functions_t{made_read, nullptr, made_seek, made_close});
  // Without a stream made_close will never run, so the record is freed here.
  if (file == nullptr) delete f;
  return file;
}

}  // namespace torva
