// Text screen save, restore and the one-row downward scroll of wipes.
#pragma once

#include <cstddef>

namespace torva {

inline constexpr int SCREEN_SAVE_BYTES = 4096;

// Takes a copy of both text planes into text_save; 1 when memory ran out.
int save_text_screen();
// Puts text_save back and frees it (nothing happens without a copy).
void restore_text_screen();
// Whether a copy taken by save_text_screen waits to be put back.
bool text_screen_saved();
// Frees a copy that was never put back (a fresh start, for tests).
void discard_text_screen();
// Moves rows top .. bottom - 1 of columns left .. right down one row.
void scroll_region_down(int left, int top, int right, int bottom);

// The heap of screen copies. Tests make allocations fail after a number of
// successes with the machine's alloc_fail_after.
void* screen_alloc(std::size_t bytes);
void screen_free(void* p);

}  // namespace torva
