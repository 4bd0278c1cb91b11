// Game controllers as PC-98 keys, for every front-end that has them (the
// window's SDL controllers, the libretro core's RetroPad): the d-pad and
// the left stick move the cursor, A picks (SPACE), B drops the picks
// (keypad 0), X or Start confirms (RETURN), Back (Select) is HELP, and
// Start with Back held is SHIFT+ESC. Buttons that stand for a key also
// type its character, so A answers a prompt.
#pragma once

#include "machine/keys.h"

namespace frontend {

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

enum PadButton { PAD_A, PAD_B, PAD_X, PAD_Y, PAD_START, PAD_BACK, PAD_UP, PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_BUTTONS };
enum PadAxis { PAD_STICK_X, PAD_STICK_Y };

// The pad's inputs that hold a key each: its buttons (PadButton), the
// stick's four directions, and the two keys of the quit.
inline constexpr int PAD_SLOTS = 64;

// Where a pad's keys go; slot tells the pad's inputs apart.
class PadTarget {
 public:
  // type: the key's character is typed too.
  virtual void press(int slot, int code, bool type) = 0;
  virtual void let_go(int slot) = 0;

 protected:
  ~PadTarget() = default;
};

// One controller.
class PadKeys {
 public:
  explicit PadKeys(const PadMapping& mapping = {}) : mapping_(mapping) {}
  void button(PadTarget& t, int button, bool down);
  // value: the axis's position, -32768..32767.
  void stick(PadTarget& t, int axis, int value);
  // The controller went: nothing of it stays held.
  void release_all(PadTarget& t);
  // The key a button stands for, -1 none.
  int key_of(int button) const;

 private:
  PadMapping mapping_;
  bool down_[PAD_BUTTONS] = {};
  int axis_dir_[2] = {0, 0};  // -1, 0, 1
};

}  // namespace frontend
