// Composition: text memory + graphics planes + palette + display flag into
// the 640 x 400 picture the monitor shows. Every front-end and screenshot
// uses this one function.
#pragma once
#include <cstdint>

#include "machine/machine.h"

namespace machine {

// XRGB8888 (0x00RRGGBB) of the eight fixed digital text colours.
uint32_t text_rgb(int color);
// XRGB8888 of palette register i as shown (components above 15 show as 15,
// each component x 17).
uint32_t palette_rgb(const Machine& m, int i);

// The glyph pixels of text cell (x, y) that show the text colour, 16 rows of
// 8 (MSB leftmost), as the monitor shows them: the cell's half of its
// glyph, with its secret, reverse, vertical-line and underline attributes.
void cell_mask(const Machine& m, int x, int y, uint8_t mask[16]);

// Writes SCREEN_W * SCREEN_H pixels, row by row, into out.
void compose_frame(const Machine& m, uint32_t* out);
// The same picture without the vector path (tests and benchmarks compare).
void compose_frame_portable(const Machine& m, uint32_t* out);

}  // namespace machine
