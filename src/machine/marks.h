// Colour-blind marks: a small shape over each block, drawn by a front-end
// over the composed frame, so that the three colours and their mixes can be
// told apart without hue. The machine's own screen is never changed.
//
// The shapes add up as the colours do: blue a diagonal, red a bar across,
// green a bar down; a mix shows the shapes of its parts, so each of the
// seven colours has a shape of its own.
#pragma once

#include <cstdint>

namespace machine {

class Machine;

// The text colour (1..7) of a block at cell (x, y): the left half of a ■ or
// ▼, not in reverse video. 0 for any other cell.
int block_color_at(const Machine& m, int x, int y);

// Whether pixel (px, py) of a 16 x 16 block cell belongs to colour c's mark.
bool mark_pixel(int color, int px, int py);

// The colour a mark is drawn in over a block of colour c (0xRRGGBB).
uint32_t mark_ink(int color);

// Draws the marks into a composed 640 x 400 frame (0x00RRGGBB pixels),
// over the glyph's own pixels.
void draw_marks(const Machine& m, uint32_t* frame);
// The same for text rows [first_row, last_row) only: it writes no pixel
// outside the pixel rows they cover (a mark lies within its text row). A
// frame whose pixels hold a colour otherwise than 0x00RRGGBB gives the
// pixel of a colour as as_pixel (one to one).
void draw_marks(const Machine& m, uint32_t* frame, int first_row, int last_row,
                uint32_t (*as_pixel)(uint32_t rgb) = nullptr);

// Two ASCII characters that stand for colour c's mark in a terminal cell
// pair ("\\\\" blue, "--" red, "||" green, "++" yellow, ...).
const char* mark_text(int color);

}  // namespace machine
