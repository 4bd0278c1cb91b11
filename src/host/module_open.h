// Our modules (torva-window.so, torva-pictures.so) are opened from beside
// the program (the build directory), then from ../lib/torva from it
// (installed, the program in bin/ or games/).
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace frontend {

// The module opened, or null with each place's dlerror() in *tried.
inline void* open_our_module(const std::string& file, std::string* tried) {
  std::string dir = ".";
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    dir.assign(path, static_cast<size_t>(n));
    dir.resize(dir.rfind('/'));
  }
  for (const std::string& at : {dir + "/" + file, dir + "/../lib/torva/" + file}) {
    if (void* module = dlopen(at.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    *tried += std::string(tried->empty() ? "" : "; ") + dlerror();
  }
  return nullptr;
}

}  // namespace frontend
