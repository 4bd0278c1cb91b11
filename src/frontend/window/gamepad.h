// Game controllers in the window (SDL's GameController API), as the shared
// mapping of frontend/pad_keys.h makes them PC-98 keys. Controllers
// plugged in later are taken.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>

#include "frontend/pad_keys.h"
#include "frontend/window/game_port.h"
#include "machine/keys.h"

namespace frontend::window {

using frontend::PadMapping;
using frontend::STICK_DEAD_ZONE;

class Gamepads {
 public:
  explicit Gamepads(const PadMapping& mapping = {}) : mapping_(mapping) {}
  ~Gamepads();
  // Starts SDL's controller support; false when it cannot (no controllers).
  bool open();
  // Handles a controller's event; false for any other.
  bool handle(GamePort& m, HeldKeys& held, const SDL_Event& e, uint64_t now_us);

 private:
  struct Pad {
    SDL_GameController* controller;
    PadKeys keys;
  };
  PadMapping mapping_;
  bool ready_ = false;
  std::map<int, Pad> pads_;  // by joystick instance id
};

}  // namespace frontend::window
