// The window front-end on the program's side of its door
// (frontend/window_door.h): a machine::Host whose calls go to the window,
// and the game the window reaches back through callbacks. A callback that
// ends the run (a script's end) keeps its exception here and returns a
// status; the host throws it again once the window's call has returned.
#pragma once

#include <exception>
#include <memory>
#include <string>

#include "frontend/factory.h"
#include "frontend/frontend_options.h"
#include "frontend/script_feed.h"
#include "frontend/window_door.h"
#include "machine/compose.h"
#include "machine/machine.h"

namespace frontend {

class WindowDoorHost final : public machine::Host {
 public:
  // Null with *error set when no window can be opened.
  static std::unique_ptr<WindowDoorHost> open(const torva_window_door& door, const FrontendOptions& options,
                                              ScriptFeed* script, std::string* error);
  ~WindowDoorHost() override;

  uint64_t elapsed_ticks() override;
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override;
  void wait_typed(machine::Machine& m) override;
  void rest_for_typed(machine::Machine& m) override;
  void show_wipe_step(machine::Machine& m) override;
  void bell() override;
  bool run_child(machine::Machine& m, const std::string& program) override;
  void hold_fatal_message(machine::Machine& m) override;

  // Frames shown so far (tests, figures).
  uint64_t presents() const;

 private:
  WindowDoorHost(const torva_window_door& door, ScriptFeed* script);
  // A call into the window on m; the run ends if the game ended in it.
  void call(machine::Machine& m, int (*f)(void*));
  void after(int status);
  static WindowDoorHost& of(void* self) { return *static_cast<WindowDoorHost*>(self); }
  // Runs f on the machine; what it throws is kept for after().
  template <class F>
  int guard(F f) {
    try {
      f(*machine_);
    } catch (...) {
      if (!ended_) ended_ = std::current_exception();
      return TORVA_WINDOW_ENDED;
    }
    return TORVA_WINDOW_GO_ON;
  }
  static torva_window_game game_table(WindowDoorHost* self);

  const torva_window_door& door_;
  ScriptFeed* script_;
  void* window_ = nullptr;
  machine::Machine* machine_ = nullptr;  // the one of the call in progress
  machine::Composer composer_;
  std::exception_ptr ended_;
};

// The window row's factory (window/frontend.cmake): the module's door,
// opened by the host (src/host/window_loader.cpp).
HostFactoryFunction make_window_host;

}  // namespace frontend
