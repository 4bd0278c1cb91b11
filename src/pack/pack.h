// Picture packs from the player's own images (PNG, JPEG): fitted to the
// screen, brought down to sixteen 4-bit colours by libimagequant with black
// at 0, and written in the game's formats. torva-pack and the game's
// --pictures share all of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pack/pack_core.h"

namespace torva::pack {

inline constexpr int SCREEN_W = 640, SCREEN_H = 400;
inline constexpr int MAX_PICTURES = 6;
// The fourth stage's picture stands in a smaller rectangle on colour 15.
inline constexpr int FOURTH_STAGE = 3;

// 8-bit sRGB, three bytes a pixel.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  int own_w = 0, own_h = 0;  // as read from a file: its own size (a JPEG may be decoded smaller)
};

struct Rect {
  int left, top, right, bottom;  // inclusive, in pixels
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};
inline constexpr Rect FULL_SCREEN{0, 0, SCREEN_W - 1, SCREEN_H - 1};
inline constexpr Rect FOURTH_RECT{64, 40, 575, 359};  // 512 x 320, as the built-in yuko

enum class Dither { none, ordered, diffusion };

struct Options {
  bool letterbox = false;  // --fit: the whole image, black around it
  Dither dither = Dither::diffusion;
  float level = 1.0f;  // 0..1
  Rect fourth = FOURTH_RECT;
  bool measure = true;  // the CIEDE2000 figures (the game does not need them)
  bool calm = true;  // smoked glass under the text places of full-screen pictures (--calm=none: off)
  std::vector<std::string> labels;  // --label=, one per image in order; the rest from the file names
};

// Reads a PNG or JPEG. A JPEG may be decoded at a reduced size, never below
// need_w x need_h. false with *why (no file name) when it cannot be read.
bool load_image(const std::string& path, int need_w, int need_h, Image* out, std::string* why);
bool save_png(const std::string& path, const Image& im, std::string* why);

// Fitted to w x h: cover (scaled to fill, centre cropped) or letterbox
// (scaled to fit, centred on black); area averaging in linear light.
Image fit_image(const Image& src, int w, int h, bool letterbox);

struct Quantised {
  Palette pal{};                // colour 0 black; the brightest colour is 15
  std::vector<uint8_t> index;   // w x h colour numbers
};
// The colours are chosen two ways and the closer to the image kept; with
// acceptable given, the closer it accepts if it accepts either. Diffusion
// passes on the level given where the image is smooth and a fifth of it in
// texture (remap_to: the level everywhere).
Quantised quantise(const Image& fitted, Dither dither, float level,
                   const std::function<bool(const Quantised&)>& acceptable = {});
// The same dithering onto a palette given in full (the yardsticks' way).
std::vector<uint8_t> remap_to(const Image& fitted, const Palette& pal, Dither dither, float level);

// CIEDE2000 between two 8-bit sRGB colours.
double ciede2000(const uint8_t a[3], const uint8_t b[3]);
// The same between two CIELAB colours in float, with no angle worked out
// but in the blues: quick enough to choose every pixel's colour by.
float ciede2000_lab(const float a[3], const float b[3]);
// The same four at a time, each lane its own pair; only the first lanes
// are worked out in full.
typedef float Lab4 __attribute__((vector_size(16)));
Lab4 ciede2000_lab4(Lab4 pL, Lab4 pa, Lab4 pb, Lab4 qL, Lab4 qa, Lab4 qb, int lanes = 4);
// CIELAB (D65) of an 8-bit sRGB colour.
void lab_of_srgb(const uint8_t c[3], float lab[3]);
struct Quality {
  double mean = 0, p95 = 0;
};
// Of the colours shown against the full-colour image.
Quality measure(const Image& fitted, const Palette& pal, const std::vector<uint8_t>& index);
// Of the differences given (reordered).
Quality quality_of(std::vector<float>& differences);
Quality measure(const Image& fitted, const Image& shown);

// File names from the images' stems: ASCII letters, digits, '-' and '_',
// at most 8 bytes, unique (without regard to case).
std::vector<std::string> make_names(const std::vector<std::string>& paths);

// One picture of a pack.
struct Picture {
  std::string source;  // the image it came from
  std::string name;
  std::string label;  // UTF-8, one line: the image's file name without its extension, or --label=
  Rect rect;
  Quantised q;
  Quality quality;
  int source_w = 0, source_h = 0;
  double ms = 0;  // time to make it
};

struct PackFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The labels' file beside rgb.dat (the game reads it; older packs lack it).
inline constexpr const char* LABELS_FILE = "labels.txt";

// The pictures' files: rgb.dat first, then one file per picture, then the
// labels, one line per entry.
std::vector<PackFile> pack_files(const std::vector<Picture>& pictures);

// How many cores this process may use: its CPU affinity, at least 1.
size_t usable_cores();

// The entries of a pack from 1..6 images: fewer than four repeat in order so
// every stage has one; the fourth goes into options.fourth. The images are
// made side by side (a thread each, no more than the usable cores); each picture is
// then reported to progress, in order. false with *why naming the first
// image, in the order given, that could not be used.
bool make_pictures(const std::vector<std::string>& paths, const Options& options, std::vector<Picture>* out,
                   std::string* why, const std::function<void(const Picture&)>& progress = {});

// The whole screen showing a picture: planes (80 bytes a line, blue, red,
// green, intensity) through the palette with every component shown as
// max(0, current) after the given number of reveal steps from dark (8 and
// above: the true colours), as the game's palette arithmetic has it.
Image render_screen(const uint8_t* const planes[4], const Palette& pal, int steps);
// The component a target shows after that many steps up from palette_dim.
int reveal_component(int target, int steps);

}  // namespace torva::pack
