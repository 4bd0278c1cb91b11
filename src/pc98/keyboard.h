// Keyboard state: held-key groups, the typed-key buffer, the round's snapshots.
#pragma once

#include <cstdint>

namespace torva {

// Byte g (0..15) of the key-state bitmap; drops keys typed meanwhile.
int key_group(int g);
// Keyboard reset: every typed key waiting is discarded.
void flush_keys();
// Snapshots of groups 3, 6, 7, 8, 9 into key_group3 .. key_group9.
void poll_keys();
// Blocking console read without echo.
int getch();

}  // namespace torva
