#include "frontend/window/gamepad.h"

namespace frontend::window {

namespace {

namespace key = machine::key;

// HeldKeys tells its sources apart by a host scancode; controller inputs
// take numbers no keyboard has.
constexpr int PAD_BASE = 0x10000;
constexpr int SLOTS = 64;
constexpr int SLOT_STICK = 40;  // + 0..3: left, right, up, down
constexpr int SLOT_SHIFT = 48, SLOT_ESC = 49;

int source(int id, int slot) { return PAD_BASE + id * SLOTS + slot; }

bool pressed(SDL_GameController* c, SDL_GameControllerButton b) { return SDL_GameControllerGetButton(c, b) != 0; }

}  // namespace

Gamepads::~Gamepads() {
  for (auto& [id, c] : pads_) SDL_GameControllerClose(c);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  ready_ = true;
  // Those present now arrive as device-added events too.
  return true;
}

int Gamepads::key_of(int button) const {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return mapping_.a;
    case SDL_CONTROLLER_BUTTON_B: return mapping_.b;
    case SDL_CONTROLLER_BUTTON_X: return mapping_.x;
    case SDL_CONTROLLER_BUTTON_Y: return mapping_.y;
    case SDL_CONTROLLER_BUTTON_START: return mapping_.start;
    case SDL_CONTROLLER_BUTTON_BACK: return mapping_.back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return key::UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return key::DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return key::LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return key::RIGHT;
    default: return -1;
  }
}

void Gamepads::press(GamePort& m, HeldKeys& held, int id, int slot, int code, uint64_t now_us, bool type) {
  if (code < 0) return;
  held.down(m, source(id, slot), code, now_us);
  if (!type) return;
  int c = key::typed_char(code, false, false);
  if (c >= 0) m.type_char(static_cast<uint8_t>(c));
}

void Gamepads::let_go(GamePort& m, HeldKeys& held, int id, int slot, uint64_t now_us) {
  held.up(m, source(id, slot), now_us);
}

bool Gamepads::handle(GamePort& m, HeldKeys& held, const SDL_Event& e, uint64_t now_us) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (pads_.count(id) != 0) SDL_GameControllerClose(c);  // already open
        else pads_[id] = c;
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      int id = e.cdevice.which;
      if (auto it = pads_.find(id); it != pads_.end()) {
        for (int slot = 0; slot < SLOTS; ++slot) let_go(m, held, id, slot, now_us);
        SDL_GameControllerClose(it->second);
        pads_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int id = e.cbutton.which;
      auto it = pads_.find(id);
      if (it == pads_.end()) return true;
      const int button = e.cbutton.button;
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      const bool combo_button = button == SDL_CONTROLLER_BUTTON_START || button == SDL_CONTROLLER_BUTTON_BACK;
      if (combo_button) {
        const int other = button == SDL_CONTROLLER_BUTTON_START ? SDL_CONTROLLER_BUTTON_BACK : SDL_CONTROLLER_BUTTON_START;
        if (down && pressed(it->second, static_cast<SDL_GameControllerButton>(other))) {
          // Start with Back: quit. The other button's own key goes.
          let_go(m, held, id, other, now_us);
          press(m, held, id, SLOT_SHIFT, key::SHIFT, now_us, false);
          press(m, held, id, SLOT_ESC, key::ESC, now_us, true);
          return true;
        }
        if (!down) {
          let_go(m, held, id, SLOT_ESC, now_us);
          let_go(m, held, id, SLOT_SHIFT, now_us);
        }
      }
      if (down) press(m, held, id, button, key_of(button), now_us, true);
      else let_go(m, held, id, button, now_us);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int id = e.caxis.which;
      if (pads_.count(id) == 0) return true;
      const int axis = e.caxis.axis;
      if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
      const int v = e.caxis.value;
      const int dir = v <= -STICK_DEAD_ZONE ? -1 : v >= STICK_DEAD_ZONE ? 1 : 0;
      int& was = axis_dir_[id * 8 + axis];
      if (dir == was) return true;
      const int base = SLOT_STICK + (axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 2);
      if (was != 0) let_go(m, held, id, base + (was > 0), now_us);
      was = dir;
      if (dir != 0) {
        const int code = axis == SDL_CONTROLLER_AXIS_LEFTX ? (dir < 0 ? key::LEFT : key::RIGHT)
                                                           : (dir < 0 ? key::UP : key::DOWN);
        press(m, held, id, base + (dir > 0), code, now_us, false);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace frontend::window
