// Held keys (frontend/window/keymap.h) straight into a machine: for the
// front-ends that have the machine at hand (the page, tests).
#pragma once

#include "frontend/window/keymap.h"
#include "machine/machine.h"

namespace frontend {

class MachineKeys final : public window::KeyTarget {
 public:
  explicit MachineKeys(machine::Machine& m) : m_(m) {}
  void key_down(int code) override { m_.key_down(code); }
  void key_up(int code) override { m_.key_up(code); }
  void release_all_keys() override { m_.release_all_keys(); }

 private:
  machine::Machine& m_;
};

}  // namespace frontend
