// Game controllers in the window (SDL's GameController API): the d-pad and
// the left stick move the cursor, A picks (SPACE), B drops the picks
// (keypad 0), X or Start confirms (RETURN), Back is HELP, and Start with
// Back held is SHIFT+ESC. Buttons that stand for a key also type its
// character, so A answers a prompt. Controllers plugged in later are taken.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>

#include "frontend/window/game_port.h"
#include "machine/keys.h"

namespace frontend::window {

// Which PC-98 key each button stands for (-1: none).
struct PadMapping {
  int a = machine::key::SPACE;
  int b = machine::key::KP0;
  int x = machine::key::RETURN;
  int y = -1;
  int start = machine::key::RETURN;
  int back = machine::key::HELP;
};

// Stick travel (of 32767) that counts as a push.
inline constexpr int STICK_DEAD_ZONE = 12000;

class Gamepads {
 public:
  explicit Gamepads(const PadMapping& mapping = {}) : mapping_(mapping) {}
  ~Gamepads();
  // Starts SDL's controller support; false when it cannot (no controllers).
  bool open();
  // Handles a controller's event; false for any other.
  bool handle(GamePort& m, HeldKeys& held, const SDL_Event& e, uint64_t now_us);

 private:
  int key_of(int button) const;
  void press(GamePort& m, HeldKeys& held, int id, int slot, int code, uint64_t now_us, bool type);
  void let_go(GamePort& m, HeldKeys& held, int id, int slot, uint64_t now_us);

  PadMapping mapping_;
  bool ready_ = false;
  std::map<int, SDL_GameController*> pads_;  // by joystick instance id
  std::map<int, int> axis_dir_;              // (id, axis) -> -1, 0, 1
};

}  // namespace frontend::window
