#include "pc98/files.h"

#include <sys/stat.h>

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

}  // namespace torva
