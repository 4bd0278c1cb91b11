/*
 * Turns float pixels into palette indices by ordered dithering, and lays out the bytes of picture
 * files and of the list file. The functions share no state and touch no files: each takes its
 * input by value or const reference and returns a new vector. The indices from dither_ordered, one
 * byte a pixel, are in the form picture_file_bytes takes and splits into bit planes.
 */
#include "pack/pack_core.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace torva::pack {

namespace {

struct Col {
  float r, g, b;
};
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator-(Col a, Col b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Col operator*(Col a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Col mix(Col a, Col b, float t) { return a + (b - a) * t; }
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// Squared distance with weights that sum to 1, so black to white gives 1. The root is left out, as
// only comparisons are made.
float weight_dist(Col a, Col b) {
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}
Col pal_col(const Palette& p, int i) { return {p[i][0] / 15.0f, p[i][1] / 15.0f, p[i][2] / 15.0f}; }

}  // namespace

std::vector<uint8_t> dither_ordered(const std::vector<float>& rgb, int w, int h, const Palette& pal, float level) {
  static const int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  struct Choice {
    uint8_t a, b, level;
  };
  // mixing far-apart colours makes a coarse pattern: a penalty, steeper at lower levels
  const bool mixing = level > 0;
  // Level 1 gives 0.08 and level 0.5 gives 0.16; level 0 must not reach the division.
  const float penalty = mixing ? 0.08f / level : 0.0f;
  // One slot for each key of three 6-bit components, -1 until searched: white is 63, 63, 63, key
  // 262143, the last slot.
  std::vector<int> cache(1 << 18, -1);
  std::vector<Choice> choices;
  std::vector<uint8_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      int qr = static_cast<int>(clamp01(p[0]) * 63.0f + 0.5f), qg = static_cast<int>(clamp01(p[1]) * 63.0f + 0.5f),
          qb = static_cast<int>(clamp01(p[2]) * 63.0f + 0.5f);
      int key = (qr << 12) | (qg << 6) | qb;
      if (cache[key] < 0) {
        // The search runs on the rounded colour, not the pixel's own, so a cached choice does not
        // depend on which pixel came first.
        Col t{qr / 63.0f, qg / 63.0f, qb / 63.0f};
        float best = 1e9f;
        Choice ch{0, 0, 0};
        for (int a = 0; a < 16; ++a)
          for (int b = a; b <= (mixing ? 15 : a); ++b) {
            Col ca = pal_col(pal, a), cb = pal_col(pal, b);
            Col d = cb - ca;
            float len2 = 0.30f * d.r * d.r + 0.59f * d.g * d.g + 0.11f * d.b * d.b;
            Col td = t - ca;
            // Projects the target onto the line from ca to cb: 0 is ca, 1 is cb. Equal colours
            // have no line, hence the guard against dividing by zero.
            float u = len2 > 0 ? clamp01((0.30f * td.r * d.r + 0.59f * td.g * d.g + 0.11f * td.b * d.b) / len2) : 0;
            int lv = static_cast<int>(std::lround(u * 16));
            Col m = mix(ca, cb, lv / 16.0f);
            // At lv 0 or 16 a single colour shows, so there is no pattern to penalise.
            float e = weight_dist(t, m) + penalty * len2 * (lv > 0 && lv < 16 ? 1.0f : 0.0f);
            if (e < best) best = e, ch = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(lv)};
          }
        cache[key] = static_cast<int>(choices.size());
        choices.push_back(ch);
      }
      const Choice& ch = choices[cache[key]];
      // Thresholds run 0 to 15, so level 0 gives a everywhere, 16 gives b everywhere, and 4 gives
      // b in four cells of sixteen.
      out[static_cast<size_t>(y) * w + x] = BAYER[y & 3][x & 3] < ch.level ? ch.b : ch.a;
    }
  return out;
}

std::vector<uint8_t> picture_file_bytes(int left, int top, int w, int h, const std::vector<uint8_t>& index) {
  char header[32];
  // Right and bottom are inclusive: left 8 with w 16 gives 23.
  std::snprintf(header, sizeof header, "%03d,%03d,%03d,%03d", left, top, left + w - 1, top + h - 1);
  std::vector<uint8_t> out(header, header + std::strlen(header));
  out.reserve(out.size() + static_cast<size_t>(w / 8) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < w / 8; ++c)
      for (int plane = 0; plane < 4; ++plane) {
        // The leftmost pixel lands in the top bit, and plane 0 takes the lowest bit of the colour
        // number: colour 5 sets planes 0 and 2.
        uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (index[static_cast<size_t>(y) * w + c * 8 + bit] >> plane & 1) byte |= static_cast<uint8_t>(0x80 >> bit);
        out.push_back(byte);
      }
  return out;
}

std::vector<uint8_t> list_file_bytes(const std::vector<std::string>& names, const std::vector<Palette>& palettes) {
  std::vector<uint8_t> out;
  // Six names store 5; names must not be empty, as there is no last index to store.
  out.push_back(static_cast<uint8_t>(names.size() - 1));
  for (size_t e = 0; e < names.size(); ++e) {
    // A longer name is cut at 8 bytes, and one of exactly 8 has no NUL after it.
    for (size_t i = 0; i < 8; ++i) out.push_back(i < names[e].size() ? static_cast<uint8_t>(names[e][i]) : 0);
    for (int j = 0; j < 16; ++j)
      for (int k = 0; k < 3; ++k) out.push_back(static_cast<uint8_t>(palettes[e][j][k]));
  }
  return out;
}

}  // namespace torva::pack
