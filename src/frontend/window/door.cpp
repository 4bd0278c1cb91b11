// The window module's door (frontend/window_door.h): plain C over
// WindowHost, no exception let out.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "frontend/window/window_host.h"
#include "frontend/window_door.h"
#include "machine/plain_text.h"

namespace frontend::window {

namespace {

// The C side's ints become bools here by a test against zero, so any non-zero value counts as on.
FrontendOptions options_of(const torva_window_options& o) {
  FrontendOptions f;
  f.scale = o.scale;
  f.fullscreen = o.fullscreen != 0;
  f.aspect_4_3 = o.aspect_4_3 != 0;
  f.sharp = o.sharp != 0;
  f.mute = o.mute != 0;
  f.volume = o.volume;
  f.marks = o.marks != 0;
  // The three key arrays run in parallel: entry i of each belongs to the same binding, and each
  // must hold key_count entries.
  for (size_t i = 0; i < o.key_count; ++i) {
    f.key_bindings.emplace_back(o.key_codes[i], o.key_names[i]);
    f.key_binding_lines.emplace_back(o.key_lines[i]);
  }
  // The flag in pad_set, not the value of the code, tells whether a button is bound.
  for (int i = 0; i < 6; ++i)
    if (o.pad_set[i] != 0) f.pad_bindings.emplace_back(TORVA_WINDOW_PAD_BUTTONS[i], o.pad_codes[i]);
  return f;
}

// Cuts text to size - 1 characters and ends it with a zero: with size 8, "no display" becomes "no
// disp". A size of 0 writes nothing.
void put(const std::string& text, char* out, size_t size) {
  if (size > 0) std::snprintf(out, size, "%s", text.c_str());
}

WindowHost* window(void* w) { return static_cast<WindowHost*>(w); }

// Whatever the window throws (out of memory) ends the run here.
template <class F>
int guarded(F f) {
  try {
    return f();
  } catch (const std::exception& e) {
    char line[512];  // no allocation: it may be memory that ran out
    std::snprintf(line, sizeof line, "the window failed: %s", e.what());
    machine::say(line);
  } catch (...) {
    machine::say("the window failed");
  }
  return TORVA_WINDOW_FAILED;
}

void* door_open(const torva_window_options* options, const torva_window_game* game, char* error, size_t error_size) {
  std::string why;
  std::unique_ptr<WindowHost> host;
  // GO_ON here means only that nothing was thrown; open may still give null, with its reason in
  // why.
  const int status = guarded([&] {
    host = WindowHost::open(options_of(*options), *game, &why);
    return TORVA_WINDOW_GO_ON;
  });
  if (status != TORVA_WINDOW_GO_ON) why = "the window failed";
  if (host == nullptr) put(why, error, error_size);
  // Ownership passes to the caller, who gives the handle back through door_close; null means the
  // open failed.
  return host.release();
}

void door_close(void* w) { delete window(w); }
uint64_t elapsed_ticks(void* w) { return window(w)->elapsed_ticks(); }
// The window's own status goes through unchanged, where rest and its like give GO_ON unless
// something is thrown.
int pump(void* w) {
  return guarded([&] { return window(w)->pump(); });
}
int rest(void* w) {
  return guarded([&] {
    window(w)->rest();
    return TORVA_WINDOW_GO_ON;
  });
}
int rest_for_typed(void* w) {
  return guarded([&] {
    window(w)->rest(true);
    return TORVA_WINDOW_GO_ON;
  });
}
int wait_typed(void* w) {
  return guarded([&] {
    window(w)->wait_typed();
    return TORVA_WINDOW_GO_ON;
  });
}
int show_wipe_step(void* w) {
  return guarded([&] {
    window(w)->show_wipe_step();
    return TORVA_WINDOW_GO_ON;
  });
}
void bell(void* w) { window(w)->bell(); }
int run_child(void* w, const char* program, int* ran) {
  return guarded([&] {
    // A bool of its own, as the C side takes an int; if run_child throws, *ran is left as it was.
    bool r = false;
    const int status = window(w)->run_child(program, &r);
    *ran = r ? 1 : 0;
    return status;
  });
}
int hold_fatal_message(void* w) {
  return guarded([&] {
    window(w)->hold_fatal_message();
    return TORVA_WINDOW_GO_ON;
  });
}
uint64_t presents(void* w) { return window(w)->presents(); }

// Filled by position, so the order must match the members of torva_window_door.
constexpr torva_window_door DOOR = {door_open, door_close,    elapsed_ticks,      pump,    rest, wait_typed,
                                    show_wipe_step, bell, run_child, hold_fatal_message, presents,
                                    rest_for_typed};

}  // namespace

}  // namespace frontend::window

// C linkage and default visibility let a loader find this by its plain name. The table is static:
// the caller never frees it.
extern "C" __attribute__((visibility("default"))) const torva_window_door* torva_window_entry(void) {
  return &frontend::window::DOOR;
}
