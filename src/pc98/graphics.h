// Graphics planes and palette registers.
#pragma once

#include <cstdint>

namespace torva {

inline constexpr int GRAPHICS_W = 640;
inline constexpr int GRAPHICS_H = 400;
inline constexpr int PLANE_BYTE_COLUMNS = GRAPHICS_W / 8;
inline constexpr int PLANE_SHOWN_BYTES = PLANE_BYTE_COLUMNS * GRAPHICS_H;  // of each plane, on screen

// Analog palette (port 6Ah <- 01h) and the 640 x 400 colour display
// (INT 18h AH=42h CH=C0h), once at start-up.
void graphics_setup();

void graphics_on();
void graphics_off();
// All four planes to 0 (every pixel colour 0), blue, red, green, intensity.
void clear_planes();
// All four planes to FFh (every pixel colour 15).
void fill_planes();
// One palette entry: negative components become 0; nothing else is limited.
void set_palette(int8_t index, int8_t red, int8_t green, int8_t blue);

// Every operation here that changes the planes, the palette or the display
// flag marks the frame as changed itself.
// The shown bytes of all four planes at once (a picture loaded whole).
void put_planes(const uint8_t* const planes[4]);
// Plane memory to read: plane 0 blue, 1 red, 2 green, 3 intensity.
const uint8_t* plane_memory(int plane);

}  // namespace torva
