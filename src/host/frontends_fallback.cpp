// Front-ends that are not built into this program say so.
#include "frontend/frontends.h"

namespace frontend {

#ifndef TORVA_HAVE_WINDOW
std::unique_ptr<machine::Host> make_window_host(const FrontendOptions&, ScriptFeed*, std::string* error) {
  *error = "this torva was built without the window front-end (libsdl2-dev)";
  return nullptr;
}
#endif

#ifndef TORVA_HAVE_TERMINAL
std::unique_ptr<machine::Host> make_terminal_host(const FrontendOptions&, ScriptFeed*, std::string* error) {
  *error = "this torva was built without the terminal front-end";
  return nullptr;
}
#endif

}  // namespace frontend
