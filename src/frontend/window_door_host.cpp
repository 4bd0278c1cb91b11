/*
 * Carries the host's calls over a table of C function pointers and answers the window's calls back
 * through a second table built on the same object. A call that may reach the game first notes its
 * machine in machine_, then enters the window, whose callbacks find that machine through self.
 * Callbacks that act on the game run inside guard, which turns an exception into a status; after()
 * turns it back into a throw. The window must be open first, since window_ is passed on unchecked.
 */
#include "frontend/window_door_host.h"

#include <cstdio>
#include <vector>

#include "frontend/child.h"
#include "frontend/signals.h"
#include "machine/font.h"
#include "machine/marks.h"
#include "machine/png.h"

namespace frontend {

namespace {

// Cuts text to size - 1 characters and ends it with a zero: a size of 8 takes seven of ten
// characters. A size of 0 leaves out untouched.
void put(const std::string& text, char* out, size_t size) {
  if (size > 0) std::snprintf(out, size, "%s", text.c_str());
}

}  // namespace

// The lambdas capture nothing, which is what lets them become plain C function pointers; self
// carries the object instead. Those that use machine_ need a host call to have set it, and during
// open it is still null.
torva_window_game WindowDoorHost::game_table(WindowDoorHost* self) {
  torva_window_game g{};
  g.self = self;
  g.key_down = [](void* s, int code) { of(s).guard([&](machine::Machine& m) { m.key_down(code); }); };
  g.key_up = [](void* s, int code) { of(s).guard([&](machine::Machine& m) { m.key_up(code); }); };
  g.release_all_keys = [](void* s) { of(s).guard([](machine::Machine& m) { m.release_all_keys(); }); };
  g.type_char = [](void* s, unsigned char c) { of(s).guard([&](machine::Machine& m) { m.type_char(c); }); };
  g.request_close = [](void* s) { of(s).guard([](machine::Machine& m) { m.request_close(); }); };
  g.close_requested = [](void* s) -> int { return of(s).machine_->close_requested() ? 1 : 0; };
  g.generation = [](void* s) -> uint64_t { return of(s).machine_->generation; };
  g.keys_held = [](void* s) -> int {
    for (uint8_t k : of(s).machine_->key_state)
      if (k != 0) return 1;
    return 0;
  };
  g.compose = [](void* s, int* first, int* last) -> const uint32_t* {
    WindowDoorHost& h = of(s);
    const machine::Composer::Rows rows = h.composer_.update(*h.machine_);
    *first = rows.first;
    *last = rows.last;
    return h.composer_.frame();
  };
  g.invalidate = [](void* s) { of(s).composer_.invalidate(); };
  g.keep_frame_in = [](void* s, uint32_t* pixels) { of(s).composer_.keep_frame_in(pixels); };
  g.compose_frame = [](void* s, uint32_t* pixels) { machine::compose_frame(*of(s).machine_, pixels); };
  g.draw_marks = [](void* s, uint32_t* pixels) { machine::draw_marks(*of(s).machine_, pixels); };
  g.halfwidth = [](void*, unsigned char c) -> const unsigned char* { return machine::font::halfwidth(c); };
  g.has_script = [](void* s) -> int { return of(s).script_ != nullptr ? 1 : 0; };
  g.script_step = [](void* s) -> int {
    WindowDoorHost& h = of(s);
    // script_ is used unchecked, so the window must have had a yes from has_script.
    return h.guard([&](machine::Machine& m) { h.script_->step(m); });
  };
  g.take_break = [](void*) -> int { return take_break() ? 1 : 0; };
  g.write_png = [](void*, const char* stem, const uint32_t* pixels, int w, int h, char* name, size_t name_size,
                   char* error, size_t error_size) -> int {
    std::string n, e;
    const bool ok = machine::write_new_png(stem, pixels, w, h, &n, &e);
    put(n, name, name_size);
    put(e, error, error_size);
    return ok ? 1 : 0;
  };
  g.run_child = [](void* s, const char* program) -> int {
    return of(s).guard([&](machine::Machine&) { run_child_program(program, false); });
  };
  return g;
}

WindowDoorHost::WindowDoorHost(const torva_window_door& door, ScriptFeed* script) : door_(door), script_(script) {}

std::unique_ptr<WindowDoorHost> WindowDoorHost::open(const torva_window_door& door, const FrontendOptions& options,
                                                     ScriptFeed* script, std::string* error) {
  // Made before the window, so that the table's self points at the object that will be returned.
  // If opening fails, window_ is still null and the destructor closes nothing.
  std::unique_ptr<WindowDoorHost> host(new WindowDoorHost(door, script));
  std::vector<int> codes;
  std::vector<const char*> names, lines;
  for (size_t i = 0; i < options.key_bindings.size(); ++i) {
    codes.push_back(options.key_bindings[i].first);
    names.push_back(options.key_bindings[i].second.c_str());
    lines.push_back(i < options.key_binding_lines.size() ? options.key_binding_lines[i].c_str() : "");
  }
  torva_window_options o{};
  o.scale = options.scale;
  o.fullscreen = options.fullscreen;
  o.aspect_4_3 = options.aspect_4_3;
  o.sharp = options.sharp;
  o.mute = options.mute;
  o.volume = options.volume;
  o.marks = options.marks;
  o.key_codes = codes.data();
  o.key_names = names.data();
  o.key_lines = lines.data();
  o.key_count = codes.size();
  // A 0 in pad_codes may just mean unset, so pad_set marks the bound ones. Code 5 for "x" gives
  // pad_codes[2] = 5 and pad_set[2] = 1; a name not among the six changes nothing.
  for (const auto& [button, code] : options.pad_bindings)
    for (int i = 0; i < 6; ++i)
      if (button == TORVA_WINDOW_PAD_BUTTONS[i]) {
        o.pad_codes[i] = code;
        o.pad_set[i] = 1;
      }
  const torva_window_game game = game_table(host.get());
  char why[512] = "";
  host->window_ = door.open(&o, &game, why, sizeof why);
  if (host->window_ == nullptr) {
    *error = why;
    return nullptr;
  }
  return host;
}

WindowDoorHost::~WindowDoorHost() {
  if (window_ != nullptr) door_.close(window_);
}

void WindowDoorHost::call(machine::Machine& m, int (*f)(void*)) {
  machine_ = &m;
  after(f(window_));
}

void WindowDoorHost::after(int status) {
  // A kept exception comes before the status, so the game's own ending wins whatever the window
  // returned. ended_ is emptied before the throw, or the next call would throw it again.
  if (ended_) {
    std::exception_ptr e = std::move(ended_);
    ended_ = nullptr;
    std::rethrow_exception(e);
  }
  if (status == TORVA_WINDOW_GO_ON) return;
  // The window said what failed.
  throw machine::ProgramExit{1};
}

uint64_t WindowDoorHost::elapsed_ticks() { return door_.elapsed_ticks(window_); }

void WindowDoorHost::pump(machine::Machine& m) { call(m, door_.pump); }

void WindowDoorHost::rest(machine::Machine& m) { call(m, door_.rest); }

void WindowDoorHost::wait_typed(machine::Machine& m) { call(m, door_.wait_typed); }

void WindowDoorHost::rest_for_typed(machine::Machine& m) { call(m, door_.rest_for_typed); }

void WindowDoorHost::show_wipe_step(machine::Machine& m) { call(m, door_.show_wipe_step); }

// The door's bell returns no status, so an exception kept during it waits for the next call that
// ends in after().
void WindowDoorHost::bell() { door_.bell(window_); }

bool WindowDoorHost::run_child(machine::Machine& m, const std::string& program) {
  machine_ = &m;
  int ran = 0;
  // Not through call(), whose function takes only the window. ran is read only if after() does not
  // throw.
  after(door_.run_child(window_, program.c_str(), &ran));
  return ran != 0;
}

void WindowDoorHost::hold_fatal_message(machine::Machine& m) { call(m, door_.hold_fatal_message); }

uint64_t WindowDoorHost::presents() const { return door_.presents(window_); }

}  // namespace frontend
