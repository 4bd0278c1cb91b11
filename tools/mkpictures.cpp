// mkpictures: draws the built-in picture pack of TORVA.
//
//   mkpictures --source OUT.cpp   the pack as a C++ source (embedded at build time)
//   mkpictures --files DIR        rgb.dat and the four picture files, ready to edit
//   mkpictures --preview DIR      each picture at its true colours as a PPM
//
// Four scenes are painted at full colour by small procedural painters, then
// brought down to the machine's sixteen 4-bit colours (entry 0 black, kept
// for the background) with a palette of their own and ordered dithering, as
// PC-98 pictures were. Everything comes from fixed seeds: the output is the
// same on every run.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pack/glass.h"
#include "pack/pack_core.h"

namespace {

// ---------------------------------------------------------------- colour

struct Col {
  float r = 0, g = 0, b = 0;
};
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator-(Col a, Col b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Col operator*(Col a, float k) { return {a.r * k, a.g * k, a.b * k}; }
Col mix(Col a, Col b, float t) { return a + (b - a) * t; }
Col rgb(int hex) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f};
}
float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float smooth(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// A gradient through stops at positions 0..1, eased between them (or, with
// eased false, straight, so that no band of it is steeper than the rest).
Col ramp(const std::vector<std::pair<float, Col>>& stops, float t, bool eased = true) {
  if (t <= stops.front().first) return stops.front().second;
  for (size_t i = 1; i < stops.size(); ++i)
    if (t <= stops[i].first) {
      float u = (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
      return mix(stops[i - 1].second, stops[i].second, eased ? smooth(0, 1, u) : u);
    }
  return stops.back().second;
}

// ---------------------------------------------------------------- noise

using torva::pack::fbm;
using torva::pack::hashf;

// A deterministic generator for scattering things.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 11);
  }
  float unit() { return (next() & 0xFFFFFF) / 16777216.0f; }
  float range(float a, float b) { return a + (b - a) * unit(); }
};

// ---------------------------------------------------------------- canvas

struct Image {
  int w, h;
  std::vector<Col> px;
  Image(int w_, int h_, Col fill = {}) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, fill) {}
  Col& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  Col get(int x, int y) const {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return px[static_cast<size_t>(y) * w + x];
  }
  void each(const std::function<void(int, int, Col&)>& f) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f(x, y, at(x, y));
  }
  // Paints colour c with coverage a(x, y) (0..1) inside a bounding box.
  void blend_box(int x0, int y0, int x1, int y1, const std::function<float(int, int)>& a,
                 const std::function<Col(int, int)>& c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w - 1);
    y1 = std::min(y1, h - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float k = a(x, y);
        if (k > 0) at(x, y) = mix(at(x, y), c(x, y), clamp01(k));
      }
  }
  void disc(float cx, float cy, float r, Col c, float soft = 1.0f) {
    blend_box(static_cast<int>(cx - r - 2), static_cast<int>(cy - r - 2), static_cast<int>(cx + r + 2),
              static_cast<int>(cy + r + 2),
              [&](int x, int y) {
                float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
                return clamp01((r - d) / soft + 0.5f);
              },
              [&](int, int) { return c; });
  }
  // A thick line with round ends, its width going from w0 to w1.
  void stroke(float x0, float y0, float x1, float y1, float w0, float w1, Col c) {
    float pad = std::max(w0, w1) + 2;
    blend_box(static_cast<int>(std::min(x0, x1) - pad), static_cast<int>(std::min(y0, y1) - pad),
              static_cast<int>(std::max(x0, x1) + pad), static_cast<int>(std::max(y0, y1) + pad),
              [&](int x, int y) {
                float px_ = x + 0.5f - x0, py = y + 0.5f - y0, dx = x1 - x0, dy = y1 - y0;
                float len2 = dx * dx + dy * dy;
                float t = len2 > 0 ? clamp01((px_ * dx + py * dy) / len2) : 0;
                float d = std::hypot(px_ - t * dx, py - t * dy);
                float r = (w0 + (w1 - w0) * t) * 0.5f;
                return clamp01(r - d + 0.5f);
              },
              [&](int, int) { return c; });
  }
};

// ---------------------------------------------------------------- scenes

constexpr int W = 640, H = 400;

// Stars: sparse bright points, fewer toward the horizon.
void stars(Image& im, int seed, float horizon, float density) {
  for (int y = 0; y < static_cast<int>(horizon); ++y)
    for (int x = 0; x < im.w; ++x) {
      float p = hashf(x, y, seed);
      float lim = density * (1 - y / horizon);
      if (p < lim) im.at(x, y) = mix(im.at(x, y), rgb(0xFFF4FF), 0.5f + 0.5f * hashf(y, x, seed + 1));
    }
}

// Profile of a mountain range: its top at column x.
float ridge(float x, float base, float height, float scale, int seed) {
  float n = fbm(x / scale, 0.5f, 5, seed);
  return base - height * n;
}

// A pagoda of five roofs standing on (cx, ground).
void pagoda(Image& im, float cx, float ground, float size, Col c) {
  float y = ground;
  for (int k = 0; k < 5; ++k) {
    float bw = size * (0.30f - k * 0.035f);   // body half-width
    float rw = size * (0.74f - k * 0.085f);   // roof half-width
    float bh = size * (0.30f - k * 0.025f);
    // body
    im.blend_box(static_cast<int>(cx - bw), static_cast<int>(y - bh), static_cast<int>(cx + bw),
                 static_cast<int>(y), [](int, int) { return 1.0f; }, [&](int, int) { return c; });
    y -= bh;
    // roof: a flat band whose eaves turn up at the ends
    float th = size * 0.15f;
    im.blend_box(static_cast<int>(cx - rw - 2), static_cast<int>(y - th - size * 0.12f),
                 static_cast<int>(cx + rw + 2), static_cast<int>(y + th),
                 [&](int x, int yy) {
                   float u = std::fabs(x + 0.5f - cx) / rw;
                   if (u > 1) return 0.0f;
                   float lift = size * 0.12f * u * u * u * u;
                   float top = y - th * (1 - u * 0.6f) - lift;
                   float bottom = y + th * 0.4f - lift;
                   return (yy + 0.5f >= top && yy + 0.5f <= bottom) ? 1.0f : 0.0f;
                 },
                 [&](int, int) { return c; });
    y -= th * 0.8f;
  }
  // finial
  im.stroke(cx, y, cx, y - size * 0.55f, 2.5f, 1.5f, c);
  for (int k = 0; k < 5; ++k) im.disc(cx, y - size * (0.12f + k * 0.08f), 2.2f, c);
}

// A conifer: tiers of ragged triangles around a trunk.
void pine(Image& im, float cx, float ground, float height, Col c, int seed) {
  im.stroke(cx, ground, cx, ground - height, height * 0.05f, 1.5f, c);
  int tiers = 7;
  for (int k = 0; k < tiers; ++k) {
    float t = static_cast<float>(k) / tiers;
    float ty = ground - height * (0.15f + 0.85f * t);
    float half = height * 0.32f * (1 - t) + 3;
    float th = height * 0.16f;
    im.blend_box(static_cast<int>(cx - half - 3), static_cast<int>(ty - th), static_cast<int>(cx + half + 3),
                 static_cast<int>(ty + th * 0.3f),
                 [&](int x, int y) {
                   float u = (ty + th * 0.3f - (y + 0.5f)) / (th * 1.3f);  // 0 at the bottom edge
                   if (u < 0 || u > 1) return 0.0f;
                   float rag = 2.5f * (hashf(x, k, seed) - 0.5f);
                   float lim = half * (1 - u) + rag;
                   return clamp01(lim - std::fabs(x + 0.5f - cx) + 0.5f);
                 },
                 [&](int, int) { return c; });
  }
}

// 0: ゆかり — a violet night: moon over a lake, far ranges, a pagoda on the shore.
// Left of the side panel, where the game writes the stage and score.
constexpr float MOON_X = 286;

Image paint_yukari() {
  Image im(W, H);
  const float horizon = 268;
  im.each([&](int x, int y, Col& c) {
    // layers of haze: the sky's bands of colour wave rather than run straight
    float t = (y + 80 * (fbm(x / 120.0f, y / 60.0f, 3, 12) - 0.5f)) / horizon;
    c = ramp({{0.0f, rgb(0x140a30)}, {0.3f, rgb(0x2a1852)}, {0.62f, rgb(0x5e3e86)}, {0.85f, rgb(0x8a5a9e)},
              {1.0f, rgb(0xe0a8c0)}}, t, false);

    // moon glow
    float d = std::hypot(x - MOON_X, y - 92.0f);
    c = c + rgb(0x9c86c8) * (0.55f * std::exp(-d / 70.0f));
  });
  stars(im, 11, 200, 0.004f);
  // wisps of cloud lit by the moon
  im.each([&](int x, int y, Col& c) {
    if (y > 250) return;
    float n = fbm(x / 160.0f, y / 18.0f, 5, 21);
    // the band's edges wander, so no straight line crosses the sky
    const float wy = y + 60 * (fbm(x / 110.0f, 3, 2, 22) - 0.5f);
    float band = smooth(120, 160, wy) * (1 - smooth(200, 235, wy));
    float a = smooth(0.52f, 0.72f, n) * band;
    float lit = std::exp(-std::hypot(x - MOON_X, y - 92.0f) / 180.0f);
    c = mix(c, mix(rgb(0x6a4a8a), rgb(0xd8c0ea), lit), a * 0.8f);
  });
  // moon
  im.disc(MOON_X, 92, 30, rgb(0xfff6dc), 1.2f);
  im.blend_box(MOON_X - 40, 52, MOON_X + 40, 132, [&](int x, int y) {
    float d = std::hypot(x - MOON_X, y - 92.0f);
    if (d > 30) return 0.0f;
    return 0.35f * smooth(0.55f, 0.75f, fbm(x / 9.0f, y / 9.0f, 3, 31));
  }, [](int, int) { return rgb(0xcfc0b0); });
  // three ranges, farther ones paler
  struct Range { float base, height, scale; int seed; Col col; };
  const Range ranges[] = {{250, 95, 210, 41, rgb(0x7a5a9a)}, {262, 70, 140, 42, rgb(0x4e3674)},
                          {272, 40, 90, 43, rgb(0x2a1a48)}};
  for (const auto& rg : ranges)
    im.each([&](int x, int y, Col& c) {
      if (y > horizon) return;
      const float fx = static_cast<float>(x);
      float top = ridge(fx, rg.base, rg.height, rg.scale, rg.seed);
      if (y + 0.5f < top) return;
      // slopes facing the moon (up the ridge to the right) catch its light
      float slope = (ridge(fx + 10, rg.base, rg.height, rg.scale, rg.seed) -
                     ridge(fx - 10, rg.base, rg.height, rg.scale, rg.seed)) / 20.0f;
      float lit = clamp01(-slope * 1.2f) * std::exp(-(y - top) / 25.0f);
      float rim = std::exp(-(y - top) / 2.5f) * 0.25f;
      float tex = fbm(fx / 9.0f, y / 5.0f, 3, rg.seed + 7) - 0.5f;
      float haze = smooth(top, horizon, static_cast<float>(y)) * 0.3f;
      Col col = rg.col + rgb(0x604880) * (lit * 0.5f + rim + 0.2f * tex);
      c = mix(col, rgb(0xb888b8), haze);
    });
  // the lake mirrors the sky, rippled, with the moon's path across it
  Image upper = im;
  im.each([&](int x, int y, Col& c) {
    if (y <= horizon) return;
    float depth = (y - horizon) / (H - horizon);
    float wob = 3.0f * std::sin(y * 0.7f + 4.0f * fbm(x / 40.0f, y / 6.0f, 3, 51)) * (0.3f + depth);
    int sy = static_cast<int>(2 * horizon - y);
    Col r = upper.get(static_cast<int>(x + wob), sy);
    c = mix(r * 0.72f, rgb(0x1a1040), 0.25f + 0.4f * depth);
    float path = std::exp(-std::pow((x - MOON_X) / (14 + 60 * depth), 2.0f));
    float glint = smooth(0.5f, 0.8f, fbm(x / 30.0f, y / 2.2f, 3, 52));
    c = mix(c, rgb(0xfff0d8), path * glint * 0.9f);
  });
  // the near shore: a low hill at the left with the pagoda and pines
  auto land = [](float x) { return 290 + 0.0026f * (x - 120) * (x - 120) - 8 * fbm(x / 40.0f, 0, 4, 61); };
  im.each([&](int x, int y, Col& c) {
    float top = land(static_cast<float>(x));
    if (y + 0.5f < top) return;
    float rim = std::exp(-(y - top) / 3.0f);
    float grass = fbm(x / 5.0f, y / 3.0f, 3, 62);
    c = rgb(0x140a2c) + rgb(0x4a3070) * (rim * 0.5f + 0.12f * grass);
  });
  Col dark = rgb(0x0c0520);
  pagoda(im, 150, land(150) + 2, 42, dark);
  // lanterns lit in the pagoda, and their light on the water
  const float lamps[][2] = {{146, 287}, {154, 287}, {150, 274}};
  for (const auto& l : lamps) im.disc(l[0], l[1], 1.5f, rgb(0xffc860), 0.6f);
  const float pines[][2] = {{40, 0}, {74, 0}, {212, 0}, {246, 0}, {14, 0}, {276, 0}};
  for (int i = 0; i < 6; ++i) pine(im, pines[i][0], land(pines[i][0]) + 4, 70 + 12 * (i % 3), dark, 70 + i);
  // reeds on the right edge of the water
  Rng rr(5);
  for (int i = 0; i < 60; ++i) {
    float x = 560 + rr.range(0, 80), y0 = 400, h = rr.range(40, 110);
    im.stroke(x, y0, x + rr.range(-12, 12), y0 - h, 2.2f, 0.8f, dark);
  }
  // a bright night: the picture should come out across the whole reveal
  im.each([](int, int, Col& c) { c = c * 1.35f + rgb(0x060410); });
  return im;
}

constexpr float PEAK_X = 362;

// 1: 千春 — spring: a snow-capped peak over a river valley, cherry blossom above.
Image paint_chiharu() {
  Image im(W, H);
  const float horizon = 262;
  im.each([&](int x, int y, Col& c) {
    float t = y / horizon;
    c = ramp({{0.0f, rgb(0x3a78d0)}, {0.6f, rgb(0x86b6ec)}, {1.0f, rgb(0xe6eefa)}}, t);
    // soft clouds
    float n = fbm(x / 120.0f, y / 45.0f, 5, 101);
    float a = smooth(0.5f, 0.7f, n) * (1 - smooth(150, 230, static_cast<float>(y)));
    float shade = smooth(0.5f, 0.9f, fbm(x / 60.0f, (y - 6) / 25.0f, 3, 102));
    c = mix(c, mix(rgb(0xb8c8e8), rgb(0xffffff), shade), a);
  });
  // the peak
  im.each([&](int x, int y, Col& c) {
    // clear of the side panel
    float dx = std::fabs(x - PEAK_X) / 300.0f;
    float top = 108 + 150 * std::pow(dx, 0.85f) + 6 * fbm(x / 20.0f, 0, 3, 111);
    if (y + 0.5f < top || y > horizon) return;
    float snow = 150 + 22 * fbm(x / 14.0f, 1, 4, 112) + 40 * dx;
    float side = x < PEAK_X ? 0.15f : -0.08f;  // light from the left
    Col rock = mix(rgb(0x5a7ab0), rgb(0x98b4dc), smooth(top, horizon, static_cast<float>(y)) * 0.7f);
    Col sn = mix(rgb(0xf4f8ff), rgb(0xb4c4e4), clamp01(0.35f - side + 0.3f * fbm(x / 8.0f, y / 30.0f, 3, 113)));
    c = y < snow ? sn : rock;
  });
  // far wooded hills along the horizon
  im.each([&](int x, int y, Col& c) {
    float top = ridge(static_cast<float>(x), 258, 30, 70, 121);
    if (y + 0.5f >= top && y <= horizon + 2) c = mix(rgb(0x4a8a6a), rgb(0x8ab8a8), 0.3f * fbm(x / 6.0f, y / 6.0f, 2, 122));
  });
  // meadow with a river winding down to the front
  im.each([&](int x, int y, Col& c) {
    if (y <= horizon) return;
    float depth = (y - horizon) / (H - horizon);
    float river_x = 330 + 90 * std::sin(depth * 4.2f + 0.6f) * (0.3f + depth);
    float river_w = 6 + 110 * depth * depth;
    float grass = fbm(x / (8 + 20 * depth), y / (3 + 10 * depth), 4, 131);
    float patch = fbm(x / 90.0f, y / (10 + 30 * depth), 3, 134);
    Col meadow = mix(rgb(0x3a7a3a), rgb(0x9ccc58), clamp01(grass * 0.7f + 0.5f * patch - 0.1f + 0.2f * depth));
    // rape blossom along the banks
    float bank = std::fabs(x - river_x) - river_w;
    float flowers = smooth(0.62f, 0.7f, fbm(x / 5.0f, y / 3.0f, 2, 132)) * (1 - smooth(0, 80 + 80 * depth, bank));
    meadow = mix(meadow, rgb(0xf4e24a), flowers);
    c = meadow;
    if (bank < 0) {
      Col sky = im.get(x, static_cast<int>(2 * horizon - y));
      c = mix(sky, rgb(0x4a86c8), 0.35f + 0.2f * fbm(x / 30.0f, y / 3.0f, 3, 133));
      if (bank > -3) c = rgb(0xe6f0ff);
    }
  });
  // rows of cherry trees along the far banks
  const Col bark = rgb(0x3a2420);
  Rng far(41);
  for (int i = 0; i < 22; ++i) {
    float depth = 0.03f + 0.5f * (i / 22.0f) * (i / 22.0f);
    float y = horizon + depth * (H - horizon);
    float river_x = 330 + 90 * std::sin(depth * 4.2f + 0.6f) * (0.3f + depth);
    float side = (i % 2) ? 1.0f : -1.0f;
    float x = river_x + side * (16 + 110 * depth * depth + 70 * depth + far.range(0, 8));
    float r = 2.5f + 12 * depth;
    im.stroke(x, y, x, y - r, 1 + r * 0.15f, 1, bark);
    im.disc(x, y - r * 1.1f, r, rgb(0xd87098));
    im.disc(x - r * 0.25f, y - r * 1.35f, r * 0.7f, rgb(0xf4b0c8));
    im.disc(x - r * 0.4f, y - r * 1.5f, r * 0.35f, rgb(0xffe4ee));
  }
  // the cherry tree: trunk from the lower left, branches across the top
  Col bark_lit = rgb(0x6a4a3a);
  std::vector<std::array<float, 3>> clusters;  // x, y, radius
  std::function<void(float, float, float, float, float, int, int)> branch =
      [&](float x, float y, float ang, float len, float wid, int depth, int seed) {
        // a branch bends a little at each of its three joints
        Rng bend(static_cast<uint64_t>(seed) * 31 + 7);
        float x1 = x, y1 = y, a = ang, w = wid;
        for (int seg = 0; seg < 3; ++seg) {
          float nx = x1 + std::cos(a) * len / 3, ny = y1 + std::sin(a) * len / 3;
          float nw = w * 0.9f;
          im.stroke(x1, y1, nx, ny, w, nw, bark);
          im.stroke(x1 - w * 0.2f, y1 - w * 0.2f, nx - nw * 0.2f, ny - nw * 0.2f, w * 0.22f, nw * 0.2f, bark_lit);
          x1 = nx, y1 = ny, w = nw;
          a += bend.range(-0.3f, 0.3f);
        }
        if (depth <= 1) clusters.push_back({(x + x1) / 2, (y + y1) / 2, 8 + wid * 2.2f});
        if (depth == 0) {
          clusters.push_back({x1, y1, 14 + wid * 3});
          return;
        }
        Rng r(static_cast<uint64_t>(seed));
        int kids = 2 + (r.next() % 2);
        for (int k = 0; k < kids; ++k) {
          float da = (k - (kids - 1) * 0.5f) * 0.55f + r.range(-0.2f, 0.2f);
          if (ang + da > 0.35f) continue;  // nothing grows down into the view
          branch(x1, y1, ang + da, len * r.range(0.62f, 0.8f), wid * 0.66f, depth - 1, seed * 7 + k + 1);
        }
      };
  branch(-36, 430, -1.3f, 165, 34, 5, 3);
  // blossom: clusters of small flowers, lit from the upper left
  const Col blossom[] = {rgb(0xc85a7e), rgb(0xe884a4), rgb(0xf8b4c8), rgb(0xffe0ea), rgb(0xfff6f8)};
  for (size_t i = 0; i < clusters.size(); ++i) {
    Rng fr(500 + i);
    const float cx = clusters[i][0], cy = clusters[i][1], cr = clusters[i][2];
    const int flowers = static_cast<int>(cr * cr * 0.22f);
    for (int k = 0; k < flowers; ++k) {
      float a = fr.range(0, 6.2832f), d = cr * std::sqrt(fr.unit());
      float fx = cx + std::cos(a) * d, fy = cy + std::sin(a) * d * 0.8f;
      float light = clamp01(0.45f - ((fx - cx) + (fy - cy)) / (2.2f * cr) + fr.range(-0.25f, 0.25f));
      im.disc(fx, fy, fr.range(2.0f, 3.6f), blossom[std::min(4, static_cast<int>(light * 4.6f))], 0.8f);
    }
  }
  // petals in the air
  Rng pr(77);
  for (int i = 0; i < 140; ++i) {
    float x = pr.range(0, W), y = pr.range(0, H);
    im.disc(x, y, pr.range(1.2f, 2.6f), pr.unit() < 0.5f ? rgb(0xffd0e0) : rgb(0xf4a0bc), 0.8f);
  }
  return im;
}

// 2: ミドリ — green hills on a bright day, a path between them, woods in front.
Image paint_midori() {
  Image im(W, H);
  im.each([&](int x, int y, Col& c) {
    float t = y / 230.0f;
    c = ramp({{0.0f, rgb(0x2a70c8)}, {0.7f, rgb(0x7ab8e8)}, {1.0f, rgb(0xd4ecf4)}}, t);
    float n = fbm(x / 90.0f, y / 30.0f, 5, 201);
    float a = smooth(0.55f, 0.72f, n) * (1 - smooth(90, 170, static_cast<float>(y)));
    float shade = smooth(0.4f, 0.9f, fbm(x / 50.0f, (y - 5) / 20.0f, 3, 202));
    c = mix(c, mix(rgb(0xa8c0dc), rgb(0xffffff), shade), a);
  });
  // far ranges in the haze
  for (int k = 0; k < 2; ++k)
    im.each([&](int x, int y, Col& c) {
      float top = ridge(static_cast<float>(x), 200 - 12.0f * k, 110 - 45.0f * k, 150 - 40.0f * k, 270 + k);
      if (y + 0.5f < top) return;
      float shade = clamp01(0.5f + 0.6f * (fbm(x / 12.0f, y / 8.0f, 3, 280 + k) - 0.5f));
      Col far_col = k == 0 ? rgb(0x8ab0d0) : rgb(0x6a9ab8);
      c = mix(far_col * (0.9f + 0.2f * shade), rgb(0xd4ecf4), smooth(top, 215, static_cast<float>(y)) * 0.5f);
    });
  // hills, far to near; each one's crest catches the sun
  struct Hill { float base, amp, freq, phase; Col dark, light; int seed; };
  const Hill hills[] = {
      {205, 28, 0.010f, 0.4f, rgb(0x5a9a9a), rgb(0x9cccc0), 211},
      {236, 34, 0.013f, 2.1f, rgb(0x3c8a5a), rgb(0x8cc47a), 212},
      {275, 40, 0.009f, 4.0f, rgb(0x2c7a3a), rgb(0x9ccc4a), 213},
      {330, 36, 0.011f, 1.2f, rgb(0x206a2a), rgb(0xb4d84a), 214},
  };
  Rng tr(9);
  for (size_t h = 0; h < std::size(hills); ++h) {
    const Hill& hl = hills[h];
    auto top_of = [&](float x) { return hl.base - hl.amp * std::sin(x * hl.freq + hl.phase) - 10 * fbm(x / 60.0f, 0, 3, hl.seed); };
    im.each([&](int x, int y, Col& c) {
      float top = top_of(static_cast<float>(x));
      if (y + 0.5f < top) return;
      float lit = std::exp(-(y - top) / 28.0f);
      float tex = fbm(x / 7.0f, y / 5.0f, 3, hl.seed + 50);
      c = mix(hl.dark, hl.light, clamp01(lit * 0.9f + 0.25f * (tex - 0.5f)));
    });
    // round trees standing on this hill, in clumps
    const float size = 3.0f + 2.5f * static_cast<float>(h);
    for (int i = 0; i < (h == 0 ? 0 : 26); ++i) {
      float x = tr.range(0, W);
      if (fbm(x / 80.0f, static_cast<float>(h), 2, 260) < 0.45f) continue;
      float y = top_of(x) + tr.range(2, 14 + 10 * static_cast<float>(h));
      float r = size * tr.range(0.8f, 1.3f);
      im.stroke(x, y + r * 1.2f, x, y, 1 + r * 0.25f, 1 + r * 0.2f, rgb(0x4a3220));
      im.disc(x + r * 0.3f, y + r * 0.2f, r, mix(hl.dark, rgb(0x0a2a10), 0.6f));
      im.disc(x, y - r * 0.2f, r * 0.9f, mix(hl.dark, rgb(0x1e5a24), 0.5f));
      im.disc(x - r * 0.35f, y - r * 0.5f, r * 0.45f, hl.light);
    }
  }
  // a path winding over the nearest hill
  im.each([&](int x, int y, Col& c) {
    if (y < 300) return;
    float t = (y - 300) / 100.0f;
    float px = 300 + 70 * std::sin(t * 3.0f) + 80 * t;
    float w = 3 + 30 * t;
    float d = std::fabs(x - px);
    if (d < w) c = mix(rgb(0xe8d8a0), rgb(0xb09860), clamp01(d / w * 0.8f + 0.3f * fbm(x / 4.0f, y / 4.0f, 2, 221)));
  });
  // a white house with a red roof on the second hill, left of the side panel
  const float hx = 330, hy = 232;
  im.blend_box(static_cast<int>(hx - 14), static_cast<int>(hy - 12), static_cast<int>(hx + 14), static_cast<int>(hy),
               [](int, int) { return 1.0f; }, [&](int x, int) { return x < hx + 6 ? rgb(0xf4eee0) : rgb(0xb8b0a4); });
  im.blend_box(static_cast<int>(hx - 18), static_cast<int>(hy - 26), static_cast<int>(hx + 18), static_cast<int>(hy - 12),
               [&](int x, int y) { return y >= hy - 26 + std::fabs(x + 0.5f - hx) * 0.75f ? 1.0f : 0.0f; },
               [&](int x, int) { return x < hx ? rgb(0xd8402c) : rgb(0x902818); });
  im.blend_box(static_cast<int>(hx - 3), static_cast<int>(hy - 8), static_cast<int>(hx + 2), static_cast<int>(hy),
               [](int, int) { return 1.0f; }, [](int, int) { return rgb(0x5a3020); });
  im.blend_box(static_cast<int>(hx + 6), static_cast<int>(hy - 9), static_cast<int>(hx + 10), static_cast<int>(hy - 5),
               [](int, int) { return 1.0f; }, [](int, int) { return rgb(0x6a8ab0); });
  // woods at both sides in front
  for (int i = 0; i < 9; ++i) {
    float x = i < 5 ? 10 + i * 34 : 500 + (i - 5) * 40;
    pine(im, x + (i % 2) * 8, 400, 150 + 30 * (i % 3), rgb(0x0e3216), 230 + i);
  }
  for (int i = 0; i < 9; ++i) {
    float x = i < 5 ? 28 + i * 34 : 520 + (i - 5) * 40;
    pine(im, x, 408, 90 + 20 * (i % 2), rgb(0x1e5626), 250 + i);
  }
  return im;
}

// How far down the sea a line lies, 0 at the horizon, 1 at the bottom.
float depth_of(int y, float horizon, int h) { return clamp01((y - horizon) / (h - horizon)); }

// 3: 夕子 — sunset over the sea, a lighthouse on its cape, birds going home.
constexpr int YUKO_LEFT = 64, YUKO_TOP = 40, YUKO_W = 512, YUKO_H = 320;
Image paint_yuko() {
  Image im(YUKO_W, YUKO_H);
  const float horizon = 206, sx = 230, sy = 182, sr = 30;
  im.each([&](int x, int y, Col& c) {
    float t = y / horizon;
    c = ramp({{0.0f, rgb(0x241a4a)}, {0.35f, rgb(0x6a2a6a)}, {0.65f, rgb(0xd05a4a)}, {0.88f, rgb(0xf8a040)},
              {1.0f, rgb(0xffd27a)}}, t);
    float d = std::hypot(x - sx, (y - sy) * 1.4f);
    c = c + rgb(0xffb050) * (0.5f * std::exp(-d / 55.0f));
  });
  // long clouds: dark bellies, glowing edges toward the sun
  im.each([&](int x, int y, Col& c) {
    if (y > horizon - 8) return;
    float n = fbm(x / 150.0f, y / 10.0f, 5, 301);
    float band = smooth(30, 60, static_cast<float>(y)) * (1 - smooth(150, 190, static_cast<float>(y)));
    float a = smooth(0.52f, 0.66f, n) * band;
    float edge = smooth(0.52f, 0.58f, n) - smooth(0.6f, 0.7f, n);
    float near_sun = std::exp(-std::hypot(x - sx, y - sy) / 160.0f);
    Col body = mix(rgb(0x4a2250), rgb(0x8a3a5a), y / horizon);
    c = mix(c, body, a * 0.9f);
    c = mix(c, rgb(0xffc060), clamp01(edge * 1.5f) * (0.4f + near_sun));
  });
  // the sun, its lower edge flattened by the haze on the horizon
  im.blend_box(static_cast<int>(sx - sr - 2), static_cast<int>(sy - sr - 2), static_cast<int>(sx + sr + 2),
               static_cast<int>(horizon), [&](int x, int y) {
    float d = std::hypot(x + 0.5f - sx, y + 0.5f - sy);
    return clamp01(sr - d + 0.5f);
  }, [&](int, int y) { return mix(rgb(0xfffae0), rgb(0xffb040), smooth(sy - 10, horizon, static_cast<float>(y))); });
  // sea
  Image upper = im;
  im.each([&](int x, int y, Col& c) {
    if (y <= horizon) return;
    float depth = (y - horizon) / (YUKO_H - horizon);
    int my = static_cast<int>(2 * horizon - y);
    Col r = upper.get(x + static_cast<int>(4 * std::sin(y * 0.5f)), my);
    c = mix(r * 0.6f, rgb(0x1c1440), 0.35f + 0.45f * depth);
    float path = std::exp(-std::pow((x - sx) / (18 + 90 * depth), 2.0f));
    float glint = smooth(0.48f, 0.72f, fbm(x / 26.0f, y / 1.8f, 3, 311));
    c = mix(c, mix(rgb(0xf8a040), rgb(0xfff0b0), glint), path * glint);
    float swell = smooth(0.6f, 0.75f, fbm(x / 60.0f, y / 2.0f, 2, 312)) * 0.25f;
    c = mix(c, rgb(0xa04a5a), swell * (1 - path));
  });
  // the cape at the right: a cliff whose sunward face glows, a lighthouse on top
  Col rock = rgb(0x140a1e);
  auto cape = [](float x) {
    return 150 + 62 * (1 - smooth(360, 470, x)) * smooth(300, 380, x) + 100 * (1 - smooth(290, 380, x)) +
           120 * (1 - smooth(250, 300, x)) - 10 * fbm(x / 18.0f, 0, 4, 321);
  };
  im.each([&](int x, int y, Col& c) {
    const float fx = static_cast<float>(x);
    if (fx < 240) return;
    float top = cape(fx);
    if (y + 0.5f < top) return;
    float face = smooth(0.5f, 0.75f, fbm(fx / 30.0f, y / 4.0f, 3, 322)) * std::exp(-std::fabs(fx - 300) / 60.0f);
    float rim = std::exp(-(y - top) / 2.5f);
    c = rock + rgb(0x8a3a3a) * (0.6f * rim + 0.35f * face) + rgb(0x2a1430) * (0.3f * (1 - depth_of(y, horizon, YUKO_H)));
  });
  const float lx = 470, ly = cape(470) + 2;
  im.blend_box(static_cast<int>(lx - 9), static_cast<int>(ly - 62), static_cast<int>(lx + 9), static_cast<int>(ly),
               [&](int x, int y) {
                 float half = 5 + (y - (ly - 62)) * 0.06f;
                 return std::fabs(x + 0.5f - lx) <= half ? 1.0f : 0.0f;
               },
               [&](int x, int y) {
                 Col band = ((static_cast<int>(ly - y) / 12) % 2) ? rgb(0x3a1a2a) : rgb(0x1c0e20);
                 return x < lx ? band + rgb(0x602820) * 0.5f : band;
               });
  im.blend_box(static_cast<int>(lx - 8), static_cast<int>(ly - 74), static_cast<int>(lx + 8), static_cast<int>(ly - 62),
               [](int, int) { return 1.0f; }, [](int, int) { return rgb(0x140a1e); });
  im.blend_box(static_cast<int>(lx - 5), static_cast<int>(ly - 82), static_cast<int>(lx + 5), static_cast<int>(ly - 73),
               [&](int x, int y) { return y >= ly - 82 + std::fabs(x + 0.5f - lx) ? 1.0f : 0.0f; },
               [](int, int) { return rgb(0x140a1e); });
  // the lamp and a soft beam out over the sea
  const float bx = lx, by = ly - 68;
  im.blend_box(300, static_cast<int>(by - 30), static_cast<int>(bx), static_cast<int>(by + 30),
               [&](int x, int y) {
                 float dx = bx - (x + 0.5f), dy = (y + 0.5f) - by;
                 if (dx <= 0) return 0.0f;
                 float spread = 2 + dx * 0.12f;
                 return 0.7f * std::exp(-(dy * dy) / (spread * spread)) * (1 - smooth(30, 160, dx));
               },
               [](int, int) { return rgb(0xffe8a0); });
  im.disc(bx, by, 3.5f, rgb(0xfff6d0));
  // birds: small wings of two strokes
  const float birds[][3] = {{120, 70, 9}, {150, 58, 7}, {170, 80, 6}, {98, 92, 5}, {196, 64, 5}};
  for (const auto& b : birds) {
    im.stroke(b[0] - b[2], b[1] - b[2] * 0.4f, b[0], b[1], 1.6f, 1.6f, rock);
    im.stroke(b[0], b[1], b[0] + b[2], b[1] - b[2] * 0.5f, 1.6f, 1.6f, rock);
  }
  return im;
}

// ---------------------------------------------------------------- to 16 colours

using Pal = torva::pack::Palette;  // 4-bit components

float weight_dist(Col a, Col b) {
  float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}
float luma(Col c) { return 0.30f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Fifteen colours for the picture (entry 0 stays black): k-means on a grid of
// samples, started from luminance quantiles, then rounded to 4 bits.
Pal choose_palette(const Image& im, const std::vector<Col>& fixed) {
  std::vector<Col> samples;
  for (int y = 1; y < im.h; y += 3)
    for (int x = (y % 2); x < im.w; x += 3) samples.push_back(im.get(x, y));
  std::vector<Col> sorted = samples;
  std::stable_sort(sorted.begin(), sorted.end(), [](Col a, Col b) { return luma(a) < luma(b); });
  const int free_count = 15 - static_cast<int>(fixed.size());
  std::vector<Col> centres;
  for (int k = 0; k < free_count; ++k) centres.push_back(sorted[(sorted.size() * (2 * k + 1)) / (2 * free_count)]);
  for (int iter = 0; iter < 24; ++iter) {
    std::vector<Col> sum(centres.size());
    std::vector<int> n(centres.size());
    for (const Col& s : samples) {
      int best = 0;
      float bd = 1e9f;
      for (size_t k = 0; k < centres.size(); ++k) {
        float d = weight_dist(s, centres[k]);
        if (d < bd) bd = d, best = static_cast<int>(k);
      }
      sum[best] = sum[best] + s;
      ++n[best];
    }
    for (size_t k = 0; k < centres.size(); ++k)
      if (n[k] > 0) centres[k] = sum[k] * (1.0f / n[k]);
  }
  std::stable_sort(centres.begin(), centres.end(), [](Col a, Col b) { return luma(a) < luma(b); });
  for (const Col& f : fixed) centres.push_back(f);
  Pal p{};
  for (size_t k = 0; k < centres.size(); ++k) {
    const Col c = centres[k];
    p[k + 1] = {static_cast<int>(std::lround(clamp01(c.r) * 15)), static_cast<int>(std::lround(clamp01(c.g) * 15)),
                static_cast<int>(std::lround(clamp01(c.b) * 15))};
  }
  return p;
}

// Ordered dithering between the best pair of palette colours, as
// torva-pack's --dither=ordered.
std::vector<uint8_t> dither(const Image& im, const Pal& pal) {
  std::vector<float> rgb;
  rgb.reserve(im.px.size() * 3);
  for (const Col& c : im.px) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  return torva::pack::dither_ordered(rgb, im.w, im.h, pal);
}

// ---------------------------------------------------------------- text places

// Cyan text keeps 3:1 over a cell mean up to 0.23: the built-in pictures keep a margin.
constexpr float PLACE_MAX_LUMA = 0.19f;

void calm_text_places(Image& im) {
  std::vector<float> rgb;
  rgb.reserve(im.px.size() * 3);
  for (const Col& c : im.px) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  torva::pack::smoked_glass(rgb, PLACE_MAX_LUMA);
  for (size_t i = 0; i < im.px.size(); ++i) im.px[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
}

// ---------------------------------------------------------------- files

struct Picture {
  std::string name;
  int left, top;
  int w, h;
  Pal pal;
  std::vector<uint8_t> index;  // w x h colour numbers
};

std::vector<uint8_t> picture_file(const Picture& p) {
  return torva::pack::picture_file_bytes(p.left, p.top, p.w, p.h, p.index);
}

std::vector<uint8_t> list_file(const std::vector<Picture>& pics) {
  std::vector<std::string> names;
  std::vector<Pal> palettes;
  for (const auto& p : pics) names.push_back(p.name), palettes.push_back(p.pal);
  return torva::pack::list_file_bytes(names, palettes);
}

std::vector<Picture> make_pack() {
  struct Scene { const char* name; int left, top; Image (*paint)(); std::vector<Col> fixed; };
  const Scene scenes[] = {
      {"yukari", 0, 0, paint_yukari, {rgb(0xffc860)}},
      {"chiharu", 0, 0, paint_chiharu, {}},
      {"midori", 0, 0, paint_midori, {rgb(0xc83828)}},  // the roof, small but red
      // colour 15 is also the mat around the smaller picture
      {"yuko", YUKO_LEFT, YUKO_TOP, paint_yuko, {rgb(0xfff0c8)}},
  };
  std::vector<Picture> pics;
  for (const auto& s : scenes) {
    Image im = s.paint();
    // The fourth picture sits on its mat, where the game's text is dark.
    if (s.left == 0 && s.top == 0) calm_text_places(im);
    Picture p{s.name, s.left, s.top, im.w, im.h, choose_palette(im, s.fixed), {}};
    p.index = dither(im, p.pal);
    pics.push_back(std::move(p));
  }
  return pics;
}

// The output directory: made when missing (one level), named when it cannot be.
bool make_dir(const std::string& dir) {
  struct stat st{};
  if (stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (mkdir(dir.c_str(), 0777) == 0) return true;
  std::fprintf(stderr, "mkpictures: cannot make the directory %s: %s\n", dir.c_str(), std::strerror(errno));
  return false;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The whole screen as it shows the picture at its true colours (the fourth on its mat).
bool write_preview(const std::string& path, const Picture& p) {
  std::vector<uint8_t> out;
  std::string head = "P6\n640 400\n255\n";
  out.assign(head.begin(), head.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int i = p.left > 0 || p.top > 0 ? 15 : 0;
      if (x >= p.left && x < p.left + p.w && y >= p.top && y < p.top + p.h)
        i = p.index[static_cast<size_t>(y - p.top) * p.w + (x - p.left)];
      for (int k = 0; k < 3; ++k) out.push_back(static_cast<uint8_t>((i == 0 ? 0 : p.pal[i][k]) * 17));
    }
  return write_file(path, out);
}

void put_bytes(std::string& src, const std::vector<uint8_t>& bytes) {
  // Octal escapes always take three digits, so no digit after one is eaten.
  size_t col = 0;
  src += "    \"";
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      src.push_back(static_cast<char>(b));
      col += 1;
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", b);
      src += esc;
      col += 4;
    }
    if (col >= 96) {
      src += "\"\n    \"";
      col = 0;
    }
  }
  src += "\"";
}

// rgb.dat as it is; each picture as its header and its pixels, two a byte,
// made into its file when the program starts (picture_of_pixels).
std::string pack_source(const std::vector<uint8_t>& list, const std::vector<Picture>& pics) {
  std::string src =
      "// Made by tools/mkpictures: the built-in picture pack. Do not edit.\n"
      "#include \"picture/picture_pack.h\"\n\nnamespace torva {\nnamespace {\n";
  src += "const char LIST[] =\n";
  put_bytes(src, list);
  src += ";\n";
  std::vector<std::string> headers;
  for (size_t i = 0; i < pics.size(); ++i) {
    const Picture& p = pics[i];
    char header[32];
    std::snprintf(header, sizeof header, "%03d,%03d,%03d,%03d", p.left, p.top, p.left + p.w - 1, p.top + p.h - 1);
    headers.push_back(header);
    std::vector<uint8_t> pixels;
    for (size_t k = 0; k + 1 < p.index.size(); k += 2) pixels.push_back(static_cast<uint8_t>(p.index[k] << 4 | p.index[k + 1]));
    src += "const char PIXELS_" + std::to_string(i) + "[] =\n";
    put_bytes(src, pixels);
    src += ";\n";
  }
  src += "}  // namespace\n\nconst PackFile PICTURE_PACK[] = {\n";
  src += "    {\"rgb.dat\", reinterpret_cast<const unsigned char*>(LIST), " + std::to_string(list.size()) + "},\n";
  for (size_t i = 0; i < pics.size(); ++i) {
    const std::string w = std::to_string(pics[i].w), h = std::to_string(pics[i].h);
    // Made as they are read: nothing at start-up, nor kept after.
    src += "    {\"" + pics[i].name + "\", nullptr, picture_file_size(" + std::to_string(headers[i].size()) + ", " + w + ", " +
           h + "), \"" + headers[i] + "\", reinterpret_cast<const unsigned char*>(PIXELS_" + std::to_string(i) + "), " + w +
           ", " + h + "},\n";
  }
  src += "};\nconst std::size_t PICTURE_PACK_COUNT = " + std::to_string(pics.size() + 1) + ";\n\n}  // namespace torva\n";
  return src;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkpictures --source OUT.cpp | --files DIR | --preview DIR\n");
    return 2;
  }
  const std::string mode = argv[1], target = argv[2];
  const std::vector<Picture> pics = make_pack();
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.emplace_back("rgb.dat", list_file(pics));
  for (const auto& p : pics) files.emplace_back(p.name, picture_file(p));

  if (mode == "--source") {
    std::string src = pack_source(files[0].second, pics);
    if (!write_file(target, std::vector<uint8_t>(src.begin(), src.end()))) {
      std::fprintf(stderr, "mkpictures: cannot write %s\n", target.c_str());
      return 1;
    }
  } else if (mode == "--files") {
    if (!make_dir(target)) return 1;
    for (const auto& [name, bytes] : files)
      if (!write_file(target + "/" + name, bytes)) {
        std::fprintf(stderr, "mkpictures: cannot write %s/%s\n", target.c_str(), name.c_str());
        return 1;
      }
  } else if (mode == "--preview") {
    if (!make_dir(target)) return 1;
    for (const auto& p : pics)
      if (!write_preview(target + "/" + p.name + ".ppm", p)) {
        std::fprintf(stderr, "mkpictures: cannot write %s/%s.ppm\n", target.c_str(), p.name.c_str());
        return 1;
      }
  } else {
    std::fprintf(stderr, "mkpictures: unknown mode %s\n", mode.c_str());
    return 2;
  }
  return 0;
}
