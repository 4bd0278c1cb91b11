// The window front-end, opened at run time from torva-window.so: beside the
// program (the build directory) or in ../lib/torva from it (installed, the
// program in bin/ or games/). SDL and its libraries load only here. Built
// without the module, the window is linked in and its door called directly.
#include <cstdlib>

#include "frontend/window_door_host.h"

#ifndef TORVA_WINDOW_LINKED
#include <dlfcn.h>

#include "host/module_open.h"
#endif

namespace frontend {

#ifndef TORVA_WINDOW_LINKED
namespace {

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace
#endif

std::unique_ptr<machine::Host> make_window_host(const FrontendOptions& options, ScriptFeed* script,
                                                StartError* error) {
#ifdef TORVA_WINDOW_LINKED
  return WindowDoorHost::open(*torva_window_entry(), options, script, &error->why);
#else
  // Without a display there is no window: SDL need not even be loaded.
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    error->why = "no display to open a window on (DISPLAY is not set)";
    return nullptr;
  }
  static void* module = nullptr;
  std::string tried;
  if (module == nullptr) module = open_our_module("torva-window.so", &tried);
  if (module == nullptr) {
    error->why = "the window front-end cannot be loaded: " + tried;
    error->missing = true;
    return nullptr;
  }
  // The module stays open: the window's code lives there until the program ends.
  const auto entry = reinterpret_cast<torva_window_entry_fn>(dlsym(module, TORVA_WINDOW_ENTRY));
  if (entry == nullptr) {
    error->why = "the window front-end cannot be loaded: " + std::string(dlerror());
    error->missing = true;
    return nullptr;
  }
  return WindowDoorHost::open(*entry(), options, script, &error->why);
#endif
}

}  // namespace frontend
