// What every picture of a pack shares, whoever made it: sixteen colours of
// 4-bit components, the ordered dithering, and the bytes of the game's two
// file formats. Used by torva-pack, the game's --pictures and
// tools/mkpictures; depends on nothing but the standard library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace torva::pack {

// Colour j: red, green, blue, each 0..15. Colour 0 is black.
using Palette = std::array<std::array<int, 3>, 16>;

// Ordered dithering between the best pair of palette colours: each pixel
// takes one of the two by the 4 x 4 Bayer threshold of its place. rgb holds
// w x h pixels of three components 0..1. level 1 is the full pattern;
// lower levels make mixing costlier, 0 takes the nearest colour.
std::vector<uint8_t> dither_ordered(const std::vector<float>& rgb, int w, int h, const Palette& pal,
                                    float level = 1.0f);

// A picture file: the header left,top,right,bottom in three digits each,
// then blue, red, green and intensity bytes per byte column. index holds w x
// h colour numbers; w is a multiple of 8.
std::vector<uint8_t> picture_file_bytes(int left, int top, int w, int h, const std::vector<uint8_t>& index);

// rgb.dat: the index of the last entry, then per entry the 8-byte name
// field (NUL-padded) and the sixteen colours.
std::vector<uint8_t> list_file_bytes(const std::vector<std::string>& names, const std::vector<Palette>& palettes);

}  // namespace torva::pack
