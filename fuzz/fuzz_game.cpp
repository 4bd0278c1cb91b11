#include "fuzz_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace fuzz {

const std::string& scratch_dir() {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/torva-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) abort();
    return std::string(made) + "/";
  }();
  return dir;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_dir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

}  // namespace fuzz
