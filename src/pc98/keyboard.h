// Keyboard state: held-key groups and the typed-key buffer.
#pragma once

#include <cstdint>

namespace torva {

// Byte g (0..15) of the key-state bitmap; drops keys typed meanwhile. A
// read pumps the front-end's input, may show a frame, rests until the next
// tick when it repeats the previous read with nothing changed, and may end
// the program (a close request runs the close handler).
int key_group(int g);
// The bit of key code in its group, read as key_group reads it.
bool key_held(int code);
// Keyboard reset: every typed key waiting is discarded.
void flush_keys();
// Blocking console read without echo: reads the keys until one is typed,
// with all a read may do.
int getch();

}  // namespace torva
