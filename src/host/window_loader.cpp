// The window front-end, opened at run time from torva-window.so: beside the
// program (the build directory) or in ../lib/torva from it (installed, the
// program in bin/ or games/). SDL and its libraries load only here.
#include <dlfcn.h>

#include <cstdlib>

#include "frontend/frontends.h"
#include "host/module_open.h"

namespace frontend {

namespace {

using Factory = machine::Host* (*)(const FrontendOptions*, ScriptFeed*, std::string*);

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

std::unique_ptr<machine::Host> make_window_host(const FrontendOptions& options, ScriptFeed* script,
                                                std::string* error) {
  // Without a display there is no window: SDL need not even be loaded.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    *error = "no display to open a window on (DISPLAY is not set)";
    return nullptr;
  }
  static void* module = nullptr;
  std::string tried;
  if (module == nullptr) module = open_our_module("torva-window.so", &tried);
  if (module == nullptr) {
    *error = "the window front-end cannot be loaded: " + tried;
    return nullptr;
  }
  // The module stays open: the host's code lives there until the program ends.
  const auto factory = reinterpret_cast<Factory>(dlsym(module, "torva_window_host"));
  if (factory == nullptr) {
    *error = "the window front-end cannot be loaded: " + std::string(dlerror());
    return nullptr;
  }
  return std::unique_ptr<machine::Host>(factory(&options, script, error));
}

}  // namespace frontend
