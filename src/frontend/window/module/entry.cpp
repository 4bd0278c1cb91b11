// The door of the window module (torva-window.so): the program opens it
// only when a window is wanted, so that no other run loads SDL.
#include "frontend/frontends.h"

extern "C" __attribute__((visibility("default"))) machine::Host* torva_window_host(
    const frontend::FrontendOptions* options, frontend::ScriptFeed* script, std::string* error) {
  return frontend::make_window_host(*options, script, error).release();
}
