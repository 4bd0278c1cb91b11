// Host keys to PC-98 keys. Held keys go by physical position (SDL
// scancodes), so every host layout plays the same; typed characters follow
// the host's layout and come mostly from text input (see window_host.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/keys.h"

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
// when the last of them is. A tap shorter than MIN_HOLD_US is held that
// long, so that the game's next look at the keys still finds it.
inline constexpr uint64_t MIN_HOLD_US = 30'000;

// Where held keys go: the machine's key bits, through whatever door.
class KeyTarget {
 public:
  virtual void key_down(int code) = 0;
  virtual void key_up(int code) = 0;
  virtual void release_all_keys() = 0;

 protected:
  ~KeyTarget() = default;
};

class HeldKeys {
 public:
  // The PC-98 key's code when its held bit went on now, else -1.
  int down(KeyTarget& m, int scancode, int code, uint64_t now_us);
  // The code when its held bit went off now, else -1 (another host key
  // still holds it, or the tap is kept until MIN_HOLD_US).
  int up(KeyTarget& m, int scancode, uint64_t now_us);
  // Lets kept taps go once due; returns the codes whose bits went off.
  std::vector<int> settle(KeyTarget& m, uint64_t now_us);
  // When the next kept tap is due, or UINT64_MAX.
  uint64_t next_due() const;
  // Focus went elsewhere: nothing stays held.
  void release_all(KeyTarget& m);

 private:
  struct Held {
    int scancode, code;
    uint64_t since_us;
    bool released;  // up came early; goes at since_us + MIN_HOLD_US
  };
  int drop(KeyTarget& m, size_t i);
  std::vector<Held> held_;
};

}  // namespace frontend::window
