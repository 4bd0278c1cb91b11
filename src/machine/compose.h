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

// Writes SCREEN_W * SCREEN_H pixels, row by row, into out.
void compose_frame(const Machine& m, uint32_t* out);
// The same picture without the vector path (tests and benchmarks compare).
void compose_frame_portable(const Machine& m, uint32_t* out);

}  // namespace machine
