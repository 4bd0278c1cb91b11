// mkicon: draws TORVA's icon from the game itself: a 2 x 2 group of the
// board's blocks (■ in the text colours: blue, red, green and their mix,
// white, as the window's own icon has them, with the gap the glyph leaves
// between neighbours) over the first built-in picture, darkened as early in
// its reveal, so that even blue stands out. Every size is drawn from the same
// shapes, so the 16-pixel icon keeps its four blocks.
//
//   mkicon OUTDIR   writes OUTDIR/torva-N.png for N = 16 32 48 64 128 192
//                   256 512, OUTDIR/torva-maskable-512.png (the blocks
//                   drawn smaller, inside the circle a launcher's mask
//                   keeps; the picture to the edges) and OUTDIR/torva.svg
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/png.h"
#include "picture/picture_pack.h"

namespace {

// The icon is laid out on a grid of 16 units, so that at 16 pixels every
// edge falls on a pixel: a margin of 2, two blocks of 5 with a gap of 2.
constexpr int UNITS = 16;
struct Block {
  int x, y, color;
};
constexpr Block BLOCKS[] = {{2, 2, 1}, {9, 2, 2}, {2, 9, 4}, {9, 9, 7}};
constexpr int BLOCK = 5;
// The background: a mosaic of the pagoda and the pines, darkened.
constexpr int MOSAIC = 32;
constexpr int CROP_X = 40, CROP_Y = 140, CROP = 240;
constexpr double DARKEN = 0.35;

const torva::PackFile* pack_file(const char* name) {
  for (std::size_t i = 0; i < torva::PICTURE_PACK_COUNT; ++i)
    if (std::strcmp(torva::PICTURE_PACK[i].name, name) == 0) return &torva::PICTURE_PACK[i];
  return nullptr;
}

// Loads the first picture of the built-in pack into the machine's planes and
// palette, as the game's loader does.
bool load_first_picture(machine::Machine& m) {
  const torva::PackFile* list = pack_file("rgb.dat");
  if (!list || list->size < 1 + 8 + 48) return false;
  char name[9] = {};
  std::memcpy(name, list->data + 1, 8);
  for (int i = 0; i < 16; ++i)
    for (int ch = 0; ch < 3; ++ch) m.palette[i][ch] = list->data[9 + i * 3 + ch];
  const torva::PackFile* pic = pack_file(name);
  if (!pic || pic->size < 15) return false;
  std::vector<unsigned char> bytes(pic->size);
  torva::pack_file_bytes(*pic, 0, bytes.data(), bytes.size());
  int l, t, r, b;
  std::string header(reinterpret_cast<const char*>(bytes.data()), 15);
  if (std::sscanf(header.c_str(), "%3d,%3d,%3d,%3d", &l, &t, &r, &b) != 4) return false;
  std::size_t at = 15;
  int cols = (r - l) / 8 + 1;
  for (int y = t; y <= b; ++y)
    for (int c = 0; c < cols; ++c)
      for (int p = 0; p < 4; ++p) {
        if (at >= pic->size) return true;
        int col = l / 8 + c;
        if (y >= 0 && y < machine::SCREEN_H && col >= 0 && col < 80) m.plane[p][y * 80 + col] = bytes[at];
        ++at;
      }
  return true;
}

struct Rgb {
  double r, g, b;
};
Rgb rgb_of(uint32_t v) { return {double(v >> 16 & 255), double(v >> 8 & 255), double(v & 255)}; }
uint32_t pack_rgb(Rgb c) {
  auto q = [](double v) { return uint32_t(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); };
  return q(c.r) << 16 | q(c.g) << 8 | q(c.b);
}

struct Icon {
  uint32_t mosaic[MOSAIC][MOSAIC];

  // The colour at (u, v) in units; the blocks at blocks_scale about the centre.
  uint32_t at(double u, double v, double blocks_scale = 1.0) const {
    const double bu = UNITS / 2.0 + (u - UNITS / 2.0) / blocks_scale, bv = UNITS / 2.0 + (v - UNITS / 2.0) / blocks_scale;
    for (const Block& b : BLOCKS) {
      if (bu >= b.x && bu < b.x + BLOCK && bv >= b.y && bv < b.y + BLOCK)
        return machine::text_rgb(b.color);
    }
    int mx = std::min(MOSAIC - 1, int(u * MOSAIC / UNITS));
    int my = std::min(MOSAIC - 1, int(v * MOSAIC / UNITS));
    return mosaic[my][mx];
  }
};

std::vector<uint32_t> render(const Icon& icon, int size, double blocks_scale = 1.0) {
  constexpr int SS = 4;  // samples per pixel side
  std::vector<uint32_t> out(size_t(size) * size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < SS; ++sy)
        for (int sx = 0; sx < SS; ++sx) {
          double u = (x + (sx + 0.5) / SS) * UNITS / size;
          double v = (y + (sy + 0.5) / SS) * UNITS / size;
          Rgb c = rgb_of(icon.at(u, v, blocks_scale));
          sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
      out[size_t(y) * size + x] = pack_rgb({sum.r / (SS * SS), sum.g / (SS * SS), sum.b / (SS * SS)});
    }
  return out;
}

std::string hex(uint32_t v) {
  char s[8];
  std::snprintf(s, sizeof s, "#%06x", v & 0xFFFFFF);
  return s;
}

// The same drawing as vector shapes: the mosaic as runs of equal colour,
// then the blocks.
std::string svg(const Icon& icon) {
  std::ostringstream o;
  const double cell = double(UNITS) / MOSAIC;
  o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    << "<!-- Made by tools/mkicon from the game's own picture and blocks. -->\n"
    << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 " << UNITS << ' '
    << UNITS << "\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < MOSAIC; ++y)
    for (int x = 0; x < MOSAIC;) {
      int run = 1;
      while (x + run < MOSAIC && icon.mosaic[y][x + run] == icon.mosaic[y][x]) ++run;
      o << "<rect x=\"" << x * cell << "\" y=\"" << y * cell << "\" width=\"" << run * cell << "\" height=\""
        << cell << "\" fill=\"" << hex(icon.mosaic[y][x]) << "\"/>\n";
      x += run;
    }
  for (const Block& b : BLOCKS) {
    o << "<rect x=\"" << b.x << "\" y=\"" << b.y << "\" width=\"" << BLOCK << "\" height=\"" << BLOCK
      << "\" fill=\"" << hex(machine::text_rgb(b.color)) << "\"/>\n";
  }
  o << "</svg>\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkicon OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  static machine::Machine m;
  if (!load_first_picture(m)) {
    std::fprintf(stderr, "mkicon: the built-in pack has no first picture\n");
    return 1;
  }
  m.graphics_display = true;
  m.analog_mode = true;
  std::vector<uint32_t> frame(size_t(machine::SCREEN_W) * machine::SCREEN_H);
  machine::compose_frame(m, frame.data());

  static Icon icon;
  for (int my = 0; my < MOSAIC; ++my)
    for (int mx = 0; mx < MOSAIC; ++mx) {
      // Area average of the crop's pixels that fall in this mosaic cell.
      int x0 = CROP_X + mx * CROP / MOSAIC, x1 = CROP_X + (mx + 1) * CROP / MOSAIC;
      int y0 = CROP_Y + my * CROP / MOSAIC, y1 = CROP_Y + (my + 1) * CROP / MOSAIC;
      Rgb sum{0, 0, 0};
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
          Rgb c = rgb_of(frame[size_t(y) * machine::SCREEN_W + x]);
          sum.r += c.r, sum.g += c.g, sum.b += c.b;
        }
      icon.mosaic[my][mx] = pack_rgb({sum.r / n * DARKEN, sum.g / n * DARKEN, sum.b / n * DARKEN});
    }
  // A maskable icon keeps what matters within 40 % of its side from the
  // centre: the group's corners, 6 units from it on each axis, come to 0.7 of that.
  constexpr double MASKABLE_BLOCKS = 0.7;
  struct Out {
    int size;
    double blocks_scale;
    std::string name;
  };
  std::vector<Out> outs;
  for (int size : {16, 32, 48, 64, 128, 192, 256, 512}) outs.push_back({size, 1.0, "torva-" + std::to_string(size)});
  outs.push_back({512, MASKABLE_BLOCKS, "torva-maskable-512"});
  for (const Out& o : outs) {
    std::vector<uint32_t> px = render(icon, o.size, o.blocks_scale);
    std::string error, path = dir + "/" + o.name + ".png";
    if (!machine::write_png(path, px.data(), o.size, o.size, &error)) {
      std::fprintf(stderr, "mkicon: %s\n", error.c_str());
      return 1;
    }
  }
  std::ofstream f(dir + "/torva.svg", std::ios::binary);
  f << svg(icon);
  if (!f.flush()) {
    std::fprintf(stderr, "mkicon: cannot write %s/torva.svg\n", dir.c_str());
    return 1;
  }
  return 0;
}
