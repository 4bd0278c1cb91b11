// The smoked glass under the places where the game writes over a
// full-screen picture, shared by the built-in pictures (tools/mkpictures)
// and the player's own (torva-pack, --pictures), and the value noise that
// shapes its edge. Depends on nothing but the standard library.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace torva::pack {

// A hash of (x, y, seed) as 0..1, and fractal value noise of so many octaves.
float hashf(int x, int y, int seed);
float fbm(float x, float y, int octaves, int seed);

// Where the game writes over a full-screen picture at its true colours, in
// pixels: the side panel with the line that parts it from the board, the
// screen's frame, the viewer's label at the top left, and the prompt row.
// Its text is white, yellow and cyan.
struct Place {
  int x0, y0, x1, y1;
};
inline constexpr Place TEXT_PLACES[] = {
    {46 * 8, 0, 80 * 8, 25 * 16},        // side panel and its frame, columns 46..79
    {0, 0, 80 * 8, 16},                  // the frame's top row
    {0, 24 * 16, 80 * 8, 25 * 16},       // and its bottom row
    {0, 0, 2 * 8, 25 * 16},              // and its left column
    {8, 16, 7 * 8, 2 * 16},              // label, columns 1..6 of row 1
    {10 * 8, 23 * 16, 28 * 8, 24 * 16},  // "Push  SPACE  key !", columns 10..27 of row 23
};
// The brightest a text cell's mean may be (relative luminance) for cyan
// text, the dimmest of the three, to keep 3:1 (0.229), with a little to spare.
inline constexpr float TEXT_CELL_MAX_LUMA = 0.225f;

float relative_luminance(float r, float g, float b);  // sRGB components 0..1

// Text places turn calm and dark, as if under smoked glass: each pixel's
// light is scaled down (hues kept) only as far as the text cells over it
// need for their mean to stay under max_luma, and detail softens in
// proportion. rgb holds 640 x 400 pixels of three sRGB components 0..1.
// The glass's edge is feathered over 80 pixels or more, never a straight cut.
void smoked_glass(std::vector<float>& rgb, float max_luma);
// The same over 8-bit components (a pack's images), sooner: the light's
// curve from tables, so a component may come out one code value off the
// above, rounded, where it falls within a few millionths of a step.
void smoked_glass(std::vector<uint8_t>& rgb, float max_luma);

// The brightest text cell's mean (relative luminance) over the places, of a
// 640 x 400 picture in colour numbers through a palette of 4-bit components.
float brightest_text_cell(const std::vector<uint8_t>& index, const std::array<std::array<int, 3>, 16>& pal);

}  // namespace torva::pack
