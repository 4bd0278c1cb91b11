/*
 * Reads held and typed keys from the machine; testing a held key also empties the typed-key
 * buffer.
 */
#include "pc98/keyboard.h"

#include "machine/machine.h"

namespace torva {

int key_group(int g) {
  auto& m = machine::the_machine();
  int v = m.read_key_group(g);
  // Cleared after the read, so keys that arrive during it go too.
  if (!m.typed.empty()) m.typed.clear();  // the waiting-key count at 0:0528h goes to 0
  return v;
}

bool key_held(int code) { return (key_group(machine::key::group_of(code)) & machine::key::bit_of(code)) != 0; }

void flush_keys() { machine::the_machine().typed.clear(); }

int getch() { return machine::the_machine().getch(); }

}  // namespace torva
