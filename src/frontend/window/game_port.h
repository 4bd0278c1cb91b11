// The game as the window sees it: the callbacks of the window's door
// (frontend/window_door.h) under the names the machine gives them.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/window/keymap.h"
#include "frontend/window_door.h"

namespace frontend::window {

// Forwards window requests to a C table of callbacks, handing each one the table's own self
// pointer first, and turns int flags into bool and char buffers into strings. It keeps no state
// besides the table. Keys come in through the KeyTarget interface, so HeldKeys can drive it
// without knowing about the callbacks.
class GamePort final : public KeyTarget {
 public:
  explicit GamePort(const torva_window_game& game) : g_(game) {}
  void key_down(int code) override { g_.key_down(g_.self, code); }
  void key_up(int code) override { g_.key_up(g_.self, code); }
  void release_all_keys() override { g_.release_all_keys(g_.self); }
  void type_char(uint8_t c) { g_.type_char(g_.self, c); }
  void request_close() { g_.request_close(g_.self); }
  bool close_requested() { return g_.close_requested(g_.self) != 0; }
  uint64_t generation() { return g_.generation(g_.self); }
  bool keys_held() { return g_.keys_held(g_.self) != 0; }
  const uint32_t* compose(int* first, int* last) { return g_.compose(g_.self, first, last); }
  void invalidate() { g_.invalidate(g_.self); }
  void keep_frame_in(uint32_t* pixels) { g_.keep_frame_in(g_.self, pixels); }
  void compose_frame(uint32_t* pixels) { g_.compose_frame(g_.self, pixels); }
  void draw_marks(uint32_t* pixels) { g_.draw_marks(g_.self, pixels); }
  const uint8_t* halfwidth(uint8_t c) { return g_.halfwidth(g_.self, c); }
  bool has_script() { return g_.has_script(g_.self) != 0; }
  int script_step() { return g_.script_step(g_.self); }
  bool take_break() { return g_.take_break(g_.self) != 0; }
  bool write_png(const std::string& stem, const uint32_t* pixels, int w, int h, std::string* name,
                 std::string* error) {
    // Both buffers start as empty strings, so a callback that writes nothing leaves *name and
    // *error empty. The two are assigned on success and on failure alike, so neither pointer may
    // be null.
    char n[4096] = "", e[512] = "";
    const bool ok = g_.write_png(g_.self, stem.c_str(), pixels, w, h, n, sizeof n, e, sizeof e) != 0;
    *name = n;
    *error = e;
    return ok;
  }
  int run_child(const std::string& program) { return g_.run_child(g_.self, program.c_str()); }

 private:
  // A copy, so the caller's table need not outlive this object.
  torva_window_game g_;
};

}  // namespace frontend::window
