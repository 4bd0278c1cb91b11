#include "pack/glass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace torva::pack {

namespace {

constexpr int W = 640, H = 400;
constexpr int PANEL_SPREAD = 36;  // the glass's edges: blurred twice over these radii
constexpr int THIN_SPREAD = 28;

uint32_t hash3(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               static_cast<uint32_t>(seed) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x85EBCA6Bu;
  h ^= h >> 16;
  return h;
}

float vnoise(float x, float y, int seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = hashf(xi, yi, seed), b = hashf(xi + 1, yi, seed);
  float c = hashf(xi, yi + 1, seed), d = hashf(xi + 1, yi + 1, seed);
  return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
float smooth(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
float linear_of(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
// Of a component k / 255, as a pack's 8-bit pixels give, from a table of
// the same values; others computed.
float linear(float v) {
  static const auto table = [] {
    std::array<float, 256> t{};
    for (int k = 0; k < 256; ++k) t[k] = linear_of(k / 255.0f);
    return t;
  }();
  const float k = v * 255.0f;
  const int i = static_cast<int>(k);
  if (i >= 0 && i < 256 && static_cast<float>(i) == k && i / 255.0f == v) return table[i];
  return linear_of(v);
}
float encoded(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// A field of one float a pixel, and the square filters the glass is made with.
using Field = std::vector<float>;
// Along rows or columns: the minimum, or the mean, over 2r+1 pixels (the
// edge pixel repeated beyond the picture). The minimum by running minima
// over blocks of 2r+1 from either side, the mean by a running sum: each
// costs the same whatever r. Columns are swept a row at a time, all of them
// together, as the memory lies.
Field filter_line(const Field& f, int r, bool rows, bool minimum) {
  Field out(f.size());
  const int n = rows ? W : H, lines = rows ? H : W, k = 2 * r + 1, m = n + 2 * r;
  // Line l's padded sample i, and where its result i goes.
  const auto in = [&](int l, int i) {
    const int at = std::clamp(i - r, 0, n - 1);
    return f[rows ? static_cast<size_t>(l) * W + at : static_cast<size_t>(at) * W + l];
  };
  const auto put = [&](int l, int i) -> float& {
    return out[rows ? static_cast<size_t>(l) * W + i : static_cast<size_t>(i) * W + l];
  };
  if (minimum) {
    std::vector<float> left(static_cast<size_t>(m) * lines), right(left.size());
    const auto L = [&](int l, int i) -> float& { return left[static_cast<size_t>(i) * lines + l]; };
    const auto R = [&](int l, int i) -> float& { return right[static_cast<size_t>(i) * lines + l]; };
    for (int i = 0; i < m; ++i)
      for (int l = 0; l < lines; ++l) L(l, i) = i % k == 0 ? in(l, i) : std::min(L(l, i - 1), in(l, i));
    for (int i = m - 1; i >= 0; --i)
      for (int l = 0; l < lines; ++l)
        R(l, i) = (i % k == k - 1 || i == m - 1) ? in(l, i) : std::min(R(l, i + 1), in(l, i));
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < lines; ++l) put(l, i) = std::min(R(l, i), L(l, i + 2 * r));
  } else {
    std::vector<double> sum(static_cast<size_t>(lines), 0.0);
    for (int i = 0; i < k; ++i)
      for (int l = 0; l < lines; ++l) sum[l] += in(l, i);
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < lines; ++l) {
        put(l, i) = static_cast<float>(sum[l] / k);
        if (i + k < m) sum[l] += static_cast<double>(in(l, i + k)) - in(l, i);
      }
  }
  return out;
}
Field filter_square(const Field& f, int r, bool minimum) {
  return filter_line(filter_line(f, r, true, minimum), r, false, minimum);
}

// The thin places (the frame, the label, the prompt row) and a cell's width
// around them.
bool in_thin_place(int x, int y) {
  for (size_t k = 1; k < std::size(TEXT_PLACES); ++k) {
    const Place& p = TEXT_PLACES[k];
    if (x >= p.x0 - 8 && x < p.x1 + 8 && y >= p.y0 - 8 && y < p.y1 + 8) return true;
  }
  return false;
}

// The light scale that brings every text cell's mean under max_luma where
// covers(x, y), 1 elsewhere: from the mean over a cell's size around each
// pixel, then the darkest need over a cell around it.
Field glass_need(const Field& cell, float max_luma, const std::function<bool(int, int)>& covers) {
  Field need(cell.size(), 1.0f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      if (cell[i] > max_luma && covers(x, y)) need[i] = max_luma / cell[i];
    }
  return filter_square(need, 8, true);
}

}  // namespace

float hashf(int x, int y, int seed) { return (hash3(x, y, seed) & 0xFFFFFF) / 16777216.0f; }

float fbm(float x, float y, int octaves, int seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += vnoise(x, y, seed + i * 101) * amp;
    norm += amp;
    amp *= 0.5f;
    x *= 2.03f;
    y *= 2.03f;
  }
  return sum / norm;
}

float relative_luminance(float r, float g, float b) {
  return 0.2126f * linear(clamp01(r)) + 0.7152f * linear(clamp01(g)) + 0.0722f * linear(clamp01(b));
}

// The scale is blurred twice over a wide radius, so it changes over 4 radii:
// the panel's need is spread out from its wandering margin; the thin places'
// need is eroded by the blur's span first, so it holds over them.
void smoked_glass(std::vector<float>& rgb, float max_luma) {
  const auto px = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * W + x) * 3]; };
  Field lum(static_cast<size_t>(W) * H);
  for (size_t i = 0; i < lum.size(); ++i) lum[i] = relative_luminance(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  const Field cell = filter_line(filter_line(lum, 4, true, false), 8, false, false);
  const auto blur = [](const Field& f, int r) { return filter_square(filter_square(f, r, false), r, false); };
  // The panel's place widened by a margin that wanders with a slow noise
  // and reaches farther where the scene is already dark, so the glass's edge
  // never runs straight.
  const auto under_panel = [&](int x, int y) {
    if (x + 0.5f < TEXT_PLACES[0].x0 - 122) return false;  // past the widest margin
    const float* c = px(x, y);
    const float shade = 1 - smooth(0.08f, 0.4f, 0.30f * c[0] + 0.59f * c[1] + 0.11f * c[2]);
    const float wander = 8 + 90 * fbm(x / 90.0f, y / 70.0f, 3, 901) + 24 * shade;
    return x + 0.5f >= TEXT_PLACES[0].x0 - wander;
  };
  Field gain = blur(filter_square(glass_need(cell, max_luma, under_panel), 2 * PANEL_SPREAD, true), PANEL_SPREAD);
  const Field thin = blur(filter_square(glass_need(cell, max_luma, in_thin_place), 2 * THIN_SPREAD, true), THIN_SPREAD);
  for (size_t i = 0; i < gain.size(); ++i) gain[i] = std::min(gain[i], thin[i]);
  // Where the panel's margin fell short of the blur, the promise still holds.
  const Field strict = glass_need(cell, max_luma, [&](int x, int) { return x >= TEXT_PLACES[0].x0 - 8; });
  for (size_t i = 0; i < gain.size(); ++i) gain[i] = std::min(gain[i], strict[i]);
  // Detail softened under the glass: a blur of radius 4, mixed in as it darkens.
  std::vector<float> soft = rgb;
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<float> src = soft;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // The second pass only where the glass lies: the rest keeps its colour.
        if (pass == 1 && gain[static_cast<size_t>(y) * W + x] >= 1) continue;
        float sum[3] = {0, 0, 0};
        for (int d = -4; d <= 4; ++d) {
          const int sx = pass == 0 ? std::clamp(x + d, 0, W - 1) : x, sy = pass == 0 ? y : std::clamp(y + d, 0, H - 1);
          for (int k = 0; k < 3; ++k) sum[k] = sum[k] + src[(static_cast<size_t>(sy) * W + sx) * 3 + k];
        }
        for (int k = 0; k < 3; ++k) soft[(static_cast<size_t>(y) * W + x) * 3 + k] = sum[k] * (1.0f / 9);
      }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      const float g = gain[i];
      if (g >= 1) continue;
      float* c = px(x, y);
      const float t = clamp01((1 - g) * 2.5f) * 0.7f;
      for (int k = 0; k < 3; ++k) {
        const float calm = c[k] + (soft[i * 3 + k] - c[k]) * t;
        c[k] = encoded(linear(clamp01(calm)) * g);
      }
    }
}

float brightest_text_cell(const std::vector<uint8_t>& index, const std::array<std::array<int, 3>, 16>& pal) {
  float worst = 0;
  for (const Place& p : TEXT_PLACES)
    for (int cy = p.y0; cy < p.y1; cy += 16)
      for (int cx = p.x0; cx < p.x1; cx += 8) {
        // The mean colour of the cell, then its luminance, as the contrast counts it.
        float sum[3] = {0, 0, 0};
        for (int y = cy; y < cy + 16; ++y)
          for (int x = cx; x < cx + 8; ++x) {
            const int c = index[static_cast<size_t>(y) * W + x];
            for (int k = 0; k < 3; ++k) sum[k] += c == 0 ? 0 : pal[c][k] * 17;
          }
        worst = std::max(worst, relative_luminance(sum[0] / 128 / 255, sum[1] / 128 / 255, sum[2] / 128 / 255));
      }
  return worst;
}

}  // namespace torva::pack
