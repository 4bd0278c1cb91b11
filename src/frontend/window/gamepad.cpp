/*
 * Turns SDL controller events into held PC-98 keys. handle looks up the controller by its joystick
 * instance id and passes the button or stick change to that controller's PadKeys, which acts
 * through a short-lived HeldTarget. That target feeds the HeldKeys it was given and types
 * characters into the GamePort. open has to succeed first, since it starts the SDL subsystem the
 * events come from.
 */
#include "frontend/window/gamepad.h"

namespace frontend::window {

namespace {

namespace key = machine::key;

// HeldKeys tells its sources apart by a host scancode; controller inputs
// take numbers no keyboard has.
constexpr int PAD_BASE = 0x10000;

// A controller's keys into the window's held keys.
class HeldTarget final : public PadTarget {
 public:
  HeldTarget(GamePort& m, HeldKeys& held, int id, uint64_t now_us) : m_(m), held_(held), id_(id), now_us_(now_us) {}
  void press(int slot, int code, bool type) override {
    held_.down(m_, source(slot), code, now_us_);
    if (!type) return;
    // A negative result means the key types nothing. The character goes out even when another
    // source already holds the same key, since the result of down is not looked at.
    int c = key::typed_char(code, false, false);
    if (c >= 0) m_.type_char(static_cast<uint8_t>(c));
  }
  void let_go(int slot) override { held_.up(m_, source(slot), now_us_); }

 private:
  // Gives every slot of every controller its own number, so two pads holding the same key count as
  // two holders. Slots must stay below PAD_SLOTS, or they would run into the next id's range.
  int source(int slot) const { return PAD_BASE + id_ * PAD_SLOTS + slot; }
  GamePort& m_;
  HeldKeys& held_;
  int id_;
  uint64_t now_us_;
};

int pad_button(int sdl_button) {
  switch (sdl_button) {
    case SDL_CONTROLLER_BUTTON_A: return PAD_A;
    case SDL_CONTROLLER_BUTTON_B: return PAD_B;
    case SDL_CONTROLLER_BUTTON_X: return PAD_X;
    case SDL_CONTROLLER_BUTTON_Y: return PAD_Y;
    case SDL_CONTROLLER_BUTTON_START: return PAD_START;
    case SDL_CONTROLLER_BUTTON_BACK: return PAD_BACK;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PAD_UP;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PAD_DOWN;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PAD_LEFT;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PAD_RIGHT;
    default: return -1;
  }
}

}  // namespace

Gamepads::~Gamepads() {
  // Controllers are closed before the subsystem that owns them is shut down.
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  if (ready_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool Gamepads::open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  ready_ = true;
  // Those present now arrive as device-added events too.
  return true;
}

bool Gamepads::handle(GamePort& m, HeldKeys& held, const SDL_Event& e, uint64_t now_us) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      // In an added event, which is a device index; in the removed, button and axis events it is
      // the instance id, so the id is asked for here.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
        int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // SDL counts opens of one controller, so this close gives back only the extra one and the
        // stored pointer stays good.
        if (pads_.count(id) != 0) SDL_GameControllerClose(c);  // already open
        else pads_.emplace(id, Pad{c, PadKeys(mapping_)});
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      int id = e.cdevice.which;
      if (auto it = pads_.find(id); it != pads_.end()) {
        HeldTarget t(m, held, id, now_us);
        // Must run before the erase: the PadKeys know what is still pressed, and without this
        // those keys would stay held with no pad left to release them.
        it->second.keys.release_all(t);
        SDL_GameControllerClose(it->second.controller);
        pads_.erase(it);
      }
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      int id = e.cbutton.which;
      auto it = pads_.find(id);
      if (it == pads_.end()) return true;
      HeldTarget t(m, held, id, now_us);
      it->second.keys.button(t, pad_button(e.cbutton.button), e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int id = e.caxis.which;
      auto it = pads_.find(id);
      if (it == pads_.end()) return true;
      const int axis = e.caxis.axis;
      // Only the left stick steers; other axes are consumed without effect.
      if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return true;
      HeldTarget t(m, held, id, now_us);
      it->second.keys.stick(t, axis == SDL_CONTROLLER_AXIS_LEFTX ? PAD_STICK_X : PAD_STICK_Y, e.caxis.value);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace frontend::window
