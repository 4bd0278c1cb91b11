#include "pc98/keyboard.h"

#include "flow/game_state.h"
#include "machine/machine.h"

namespace torva {

int key_group(int g) {
  auto& m = machine::the_machine();
  int v = m.read_key_group(g);
  m.typed.clear();  // the waiting-key count at 0:0528h goes to 0
  return v;
}

void flush_keys() { machine::the_machine().typed.clear(); }

void poll_keys() {
  gs.key_group3 = static_cast<uint8_t>(key_group(3));
  gs.key_group6 = static_cast<uint8_t>(key_group(6));
  gs.key_group7 = static_cast<uint8_t>(key_group(7));
  gs.key_group8 = static_cast<uint8_t>(key_group(8));
  gs.key_group9 = static_cast<uint8_t>(key_group(9));
}

int getch() { return machine::the_machine().getch(); }

}  // namespace torva
