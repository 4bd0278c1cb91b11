/*
 * Keeps one directory per process, made on the first call of scratch_dir() and shared by later
 * inputs, so writing a name again replaces the previous input's bytes.
 */
#include "fuzz_game.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace fuzz {

namespace {
// Removed, with the files written into it, when the process ends.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char tmpl[] = "/tmp/torva-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (made == nullptr) abort();
    path = std::string(made) + "/";
  }
  ~ScratchDir() {
    // rmdir takes only an empty directory, so a file written under a new name must be listed here
    // too.
    for (const char* name : {"rgb.dat", "P.DAT"}) unlink((path + name).c_str());
    rmdir(path.c_str());
  }
};
}  // namespace

const std::string& scratch_dir() {
  static const ScratchDir dir;
  return dir.path;
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = scratch_dir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);
}

}  // namespace fuzz
