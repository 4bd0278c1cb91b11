// Graphics planes and palette registers.
#pragma once

#include <cstdint>

namespace torva {

void graphics_on();
void graphics_off();
// All four planes to 0 (every pixel colour 0), blue, red, green, intensity.
void clear_planes();
// All four planes to FFh (every pixel colour 15).
void fill_planes();
// One palette entry: negative components become 0; nothing else is limited.
void set_palette(int8_t index, int8_t red, int8_t green, int8_t blue);

// Plane memory for the loader: plane 0 blue, 1 red, 2 green, 3 intensity.
uint8_t* plane_memory(int plane);

// Sees every palette port write (port, value), for tests of their order.
extern void (*palette_port_observer)(int port, uint8_t value);

}  // namespace torva
