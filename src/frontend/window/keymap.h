// Host keys to PC-98 keys. Held keys go by physical position (SDL
// scancodes), so every host layout plays the same; typed characters follow
// the host's layout and come mostly from text input (see window_host.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace frontend::window {

// PC-98 key code for an SDL scancode, -1 for keys the machine does not have
// (and for F11, F12, which the window keeps for itself).
int pc98_key(int scancode);

// The control character a key types on the console that text input does not
// deliver (ESC 1Bh, RETURN 0Dh, BS 08h, the cursor keys' codes, Ctrl+letter),
// or -1. sym is the layout's SDL keycode, pc98 the key's code (or -1).
int control_char(int sym, int pc98, bool shift, bool ctrl);

// Characters of one text-input event (UTF-8) as the PC-98 console's bytes:
// ASCII, the yen sign as 5Ch, half-width katakana; anything else is dropped.
std::vector<uint8_t> console_bytes(const std::string& utf8);

// Several host keys stand for one PC-98 key (both Enters, both Shifts,
// End and F1, Insert and Backspace and keypad 0): the PC-98 key is up only
// when the last of them is.
class HeldKeys {
 public:
  // Returns true when the PC-98 key's held bit changed.
  bool down(machine::Machine& m, int scancode, int code);
  bool up(machine::Machine& m, int scancode);
  // Focus went elsewhere: nothing stays held.
  void release_all(machine::Machine& m);
  bool any() const { return !held_.empty(); }

 private:
  struct Held {
    int scancode, code;
  };
  std::vector<Held> held_;
};

}  // namespace frontend::window
