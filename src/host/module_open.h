// Our modules (torva-window.so, torva-pictures.so) are opened from beside
// the program (the build directory), then from ../lib/torva from it
// (installed, the program in bin/ or games/). Never from anywhere else: the
// working directory may be anybody's.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace frontend {

// The module opened, or null with each place's dlerror() in *tried.
inline void* open_our_module(const std::string& file, std::string* tried) {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const int err = errno;
  std::string dir(path, n > 0 ? static_cast<size_t>(n) : 0);
  if (n <= 0 || dir.front() != '/') {
    *tried = std::string("the program's own place is unknown (/proc/self/exe: ") +
             (n < 0 ? std::strerror(err) : "not a path") + ")";
    return nullptr;
  }
  dir.resize(dir.rfind('/'));
  for (const std::string& at : {dir + "/" + file, dir + "/../lib/torva/" + file}) {
    if (void* module = dlopen(at.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *tried += std::string(tried->empty() ? "" : "; ") + dlerror();
  }
  return nullptr;
}

}  // namespace frontend
