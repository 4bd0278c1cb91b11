/*
 * Turns controller button and stick events into key presses and releases on a PadTarget. Each
 * input holds its key under its own slot: a button's number is its slot, while the stick and the
 * quit chord use slots from 40 up. The last reported state is remembered, so button and stick act
 * only on changes.
 */
#include "frontend/pad_keys.h"

namespace frontend {

namespace {

namespace key = machine::key;

constexpr int SLOT_STICK = 40;  // + 0..3: left, right, up, down
constexpr int SLOT_SHIFT = 48, SLOT_ESC = 49;

}  // namespace

int PadKeys::key_of(int button) const {
  switch (button) {
    case PAD_A: return mapping_.a;
    case PAD_B: return mapping_.b;
    case PAD_X: return mapping_.x;
    case PAD_Y: return mapping_.y;
    case PAD_START: return mapping_.start;
    case PAD_BACK: return mapping_.back;
    case PAD_UP: return key::UP;
    case PAD_DOWN: return key::DOWN;
    case PAD_LEFT: return key::LEFT;
    case PAD_RIGHT: return key::RIGHT;
    default: return -1;
  }
}

void PadKeys::button(PadTarget& t, int button, bool down) {
  if (button < 0 || button >= PAD_BUTTONS || down_[button] == down) return;
  down_[button] = down;
  if (button == PAD_START || button == PAD_BACK) {
    const int other = button == PAD_START ? PAD_BACK : PAD_START;
    if (down && down_[other]) {
      // Start with Back: quit. The other button's own key goes.
      t.let_go(other);
      // SHIFT goes down first, so it is already held when ESC arrives.
      t.press(SLOT_SHIFT, key::SHIFT, false);
      t.press(SLOT_ESC, key::ESC, true);
      return;
    }
    // Releasing either button ends the chord. This also runs when no chord was held, so let_go
    // must accept an empty slot.
    if (!down) {
      t.let_go(SLOT_ESC);
      t.let_go(SLOT_SHIFT);
    }
  }
  if (!down) {
    t.let_go(button);
    return;
  }
  const int code = key_of(button);
  if (code >= 0) t.press(button, code, true);
}

void PadKeys::stick(PadTarget& t, int axis, int value) {
  if (axis != PAD_STICK_X && axis != PAD_STICK_Y) return;
  const int dir = value <= -STICK_DEAD_ZONE ? -1 : value >= STICK_DEAD_ZONE ? 1 : 0;
  int& was = axis_dir_[axis];
  if (dir == was) return;
  const int base = SLOT_STICK + (axis == PAD_STICK_X ? 0 : 2);
  // A swing from left straight to right frees slot 40 before pressing 41.
  if (was != 0) t.let_go(base + (was > 0));
  was = dir;
  if (dir == 0) return;
  const int code = axis == PAD_STICK_X ? (dir < 0 ? key::LEFT : key::RIGHT) : (dir < 0 ? key::UP : key::DOWN);
  t.press(base + (dir > 0), code, false);
}

void PadKeys::release_all(PadTarget& t) {
  for (int slot = 0; slot < PAD_SLOTS; ++slot) t.let_go(slot);
  for (bool& d : down_) d = false;
  axis_dir_[0] = axis_dir_[1] = 0;
}

}  // namespace frontend
