#include "pack/glass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>

namespace torva::pack {

namespace {

constexpr int W = 640, H = 400;
constexpr int PANEL_SPREAD = 36;  // the glass's edges: blurred twice over these radii
constexpr int THIN_SPREAD = 28;
constexpr int PANEL_REACH = 8 + 90 + 24;  // the panel's widest margin, as under_panel wanders
// The first column that margin can take in.
constexpr int PANEL_FROM = TEXT_PLACES[0].x0 - PANEL_REACH;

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
  struct Table {
    std::array<float, 256> of{}, code{};  // the linear light of k / 255, and k / 255
  };
  static const Table table = [] {
    Table t;
    for (int k = 0; k < 256; ++k) t.code[k] = k / 255.0f, t.of[k] = linear_of(t.code[k]);
    return t;
  }();
  const float k = v * 255.0f;
  const int i = static_cast<int>(k);
  if (i >= 0 && i < 256 && static_cast<float>(i) == k && table.code[i] == v) return table.of[i];
  return linear_of(v);
}
float encoded(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// A field of one float a pixel, and the square filters the glass is made with.
using Field = std::vector<float>;

// The minimum, or the mean, over 2r+1 samples along n samples of many lines
// side by side: in(i) gives sample i of every line (i from 0 to n + 2r,
// padded), emit(i, v) takes result i of every line. The minimum by running
// minima over blocks of 2r+1 from either side, the mean by a running sum:
// each costs the same whatever r, and the lines' loops vectorise.
template <class In, class Emit>
void sweep(int lines, int n, int r, bool minimum, const In& in, const Emit& emit) {
  const int k = 2 * r + 1, m = n + 2 * r;
  if (minimum) {
    std::vector<float> left(static_cast<size_t>(m) * lines), right(left.size()), v(static_cast<size_t>(lines));
    const auto L = [&](int i) { return &left[static_cast<size_t>(i) * lines]; };
    const auto R = [&](int i) { return &right[static_cast<size_t>(i) * lines]; };
    for (int i = 0, j = 0; i < m; ++i, j = j == k - 1 ? 0 : j + 1) {
      const float* a = in(i);
      float* to = L(i);
      if (j == 0) std::copy(a, a + lines, to);
      else
        for (int l = 0; l < lines; ++l) to[l] = std::min(L(i - 1)[l], a[l]);
    }
    for (int i = m - 1, j = (m - 1) % k; i >= 0; --i, j = j == 0 ? k - 1 : j - 1) {
      const float* a = in(i);
      float* to = R(i);
      if (j == k - 1 || i == m - 1) std::copy(a, a + lines, to);
      else
        for (int l = 0; l < lines; ++l) to[l] = std::min(R(i + 1)[l], a[l]);
    }
    for (int i = 0; i < n; ++i) {
      const float *a = R(i), *b = L(i + 2 * r);
      for (int l = 0; l < lines; ++l) v[l] = std::min(a[l], b[l]);
      emit(i, v.data());
    }
  } else {
    std::vector<double> sum(static_cast<size_t>(lines), 0.0);
    std::vector<float> v(static_cast<size_t>(lines));
    for (int i = 0; i < k; ++i) {
      const float* a = in(i);
      for (int l = 0; l < lines; ++l) sum[l] += a[l];
    }
    for (int i = 0; i < n; ++i) {
      for (int l = 0; l < lines; ++l) v[l] = static_cast<float>(sum[l] / k);
      emit(i, v.data());
      if (i + k < m) {
        const float *add = in(i + k), *sub = in(i);
        for (int l = 0; l < lines; ++l) sum[l] += static_cast<double>(add[l]) - sub[l];
      }
    }
  }
}

// Along rows or columns, the edge pixel repeated beyond the picture.
// Columns are swept a row at a time, all of them together, as the memory
// lies; rows eight at a time, turned into such columns first.
Field filter_line(const Field& f, int r, bool rows, bool minimum) {
  Field out(f.size());
  if (!rows) {
    sweep(
        W, H, r, minimum, [&](int i) { return &f[static_cast<size_t>(std::clamp(i - r, 0, H - 1)) * W]; },
        [&](int i, const float* v) { std::copy(v, v + W, &out[static_cast<size_t>(i) * W]); });
    return out;
  }
  constexpr int B = 8;
  static_assert(H % B == 0);
  std::vector<float> turned(static_cast<size_t>(W + 2 * r) * B);
  for (int y0 = 0; y0 < H; y0 += B) {
    for (int i = 0; i < W + 2 * r; ++i)
      for (int b = 0; b < B; ++b)
        turned[static_cast<size_t>(i) * B + b] = f[static_cast<size_t>(y0 + b) * W + std::clamp(i - r, 0, W - 1)];
    sweep(
        B, W, r, minimum, [&](int i) { return &turned[static_cast<size_t>(i) * B]; },
        [&](int i, const float* v) {
          for (int b = 0; b < B; ++b) out[static_cast<size_t>(y0 + b) * W + i] = v[b];
        });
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

namespace {

// The glass over rgb (640 x 400, three components 0..1); where it lies,
// set(i, k, calm, g) is handed component k of pixel i softened (calm) and
// the light's scale g, to write it back as the caller keeps its pixels.
// The scale is blurred twice over a wide radius, so it changes over 4 radii:
// the panel's need is spread out from its wandering margin; the thin places'
// need is eroded by the blur's span first, so it holds over them.
template <class Set>
void lay_glass(std::vector<float>& rgb, float max_luma, const Set& set) {
  const auto px = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * W + x) * 3]; };
  Field lum(static_cast<size_t>(W) * H);
  for (size_t i = 0; i < lum.size(); ++i) lum[i] = relative_luminance(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  const Field cell = filter_line(filter_line(lum, 4, true, false), 8, false, false);
  // No cell over the limit anywhere the glass could need to lie (the panel
  // with its widest margin, the thin places): it stays off, and the rest
  // would only work out a gain of 1 everywhere.
  bool needed = false;
  for (int y = 0; y < H && !needed; ++y)
    for (int x = 0; x < W && !needed; ++x)
      needed = cell[static_cast<size_t>(y) * W + x] > max_luma &&
               (x >= PANEL_FROM || in_thin_place(x, y));
  if (!needed) return;
  const auto blur = [](const Field& f, int r) { return filter_square(filter_square(f, r, false), r, false); };
  // The panel's place widened by a margin that wanders with a slow noise
  // and reaches farther where the scene is already dark, so the glass's edge
  // never runs straight.
  // The noise is the same for every picture: worked out once.
  static const Field noise = [] {
    Field f(static_cast<size_t>(W) * H, 0.0f);
    for (int y = 0; y < H; ++y)
      for (int x = PANEL_FROM; x < W; ++x) f[static_cast<size_t>(y) * W + x] = 8 + 90 * fbm(x / 90.0f, y / 70.0f, 3, 901);
    return f;
  }();
  const auto under_panel = [&](int x, int y) {
    if (x < PANEL_FROM) return false;
    const float* c = px(x, y);
    const float shade = 1 - smooth(0.08f, 0.4f, 0.30f * c[0] + 0.59f * c[1] + 0.11f * c[2]);
    const float wander = noise[static_cast<size_t>(y) * W + x] + 24 * shade;
    return x + 0.5f >= TEXT_PLACES[0].x0 - wander;
  };
  Field gain = blur(filter_square(glass_need(cell, max_luma, under_panel), 2 * PANEL_SPREAD, true), PANEL_SPREAD);
  const Field thin = blur(filter_square(glass_need(cell, max_luma, in_thin_place), 2 * THIN_SPREAD, true), THIN_SPREAD);
  for (size_t i = 0; i < gain.size(); ++i) gain[i] = std::min(gain[i], thin[i]);
  // Where the panel's margin fell short of the blur, the promise still holds.
  const Field strict = glass_need(cell, max_luma, [&](int x, int) { return x >= TEXT_PLACES[0].x0 - 8; });
  for (size_t i = 0; i < gain.size(); ++i) gain[i] = std::min(gain[i], strict[i]);
  // Detail softened under the glass: a blur of radius 4, across then down,
  // mixed in as it darkens. Only what the glass uses is worked out: the
  // rows within 4 of it across, and the glass itself down.
  std::vector<uint8_t> row_used(H, 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (gain[static_cast<size_t>(y) * W + x] < 1) {
        for (int sy = std::max(0, y - 4); sy <= std::min(H - 1, y + 4); ++sy) row_used[sy] = 1;
        break;
      }
  std::vector<float> across(rgb.size()), soft(rgb.size());
  for (int y = 0; y < H; ++y) {
    if (!row_used[y]) continue;
    const float* row = &rgb[static_cast<size_t>(y) * W * 3];
    float* out = &across[static_cast<size_t>(y) * W * 3];
    for (int x = 0; x < W; ++x) {
      float sum[3] = {0, 0, 0};
      for (int d = -4; d <= 4; ++d) {
        const float* c = row + static_cast<size_t>(x + d >= 0 && x + d < W ? x + d : std::clamp(x + d, 0, W - 1)) * 3;
        sum[0] = sum[0] + c[0], sum[1] = sum[1] + c[1], sum[2] = sum[2] + c[2];
      }
      for (int k = 0; k < 3; ++k) out[x * 3 + k] = sum[k] * (1.0f / 9);
    }
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if (gain[static_cast<size_t>(y) * W + x] >= 1) continue;
      float sum[3] = {0, 0, 0};
      for (int d = -4; d <= 4; ++d) {
        const float* c = &across[(static_cast<size_t>(std::clamp(y + d, 0, H - 1)) * W + x) * 3];
        sum[0] = sum[0] + c[0], sum[1] = sum[1] + c[1], sum[2] = sum[2] + c[2];
      }
      for (int k = 0; k < 3; ++k) soft[(static_cast<size_t>(y) * W + x) * 3 + k] = sum[k] * (1.0f / 9);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const size_t i = static_cast<size_t>(y) * W + x;
      const float g = gain[i];
      if (g >= 1) continue;
      const float* c = px(x, y);
      const float t = clamp01((1 - g) * 2.5f) * 0.7f;
      for (int k = 0; k < 3; ++k) set(i, k, c[k] + (soft[i * 3 + k] - c[k]) * t, g);
    }
}

// Linear light of any component 0..1, from a fine table between its
// entries: within a few millionths of the curve.
float linear_between(float v) {
  constexpr int N = 4096;
  static const auto table = [] {
    std::array<float, N + 2> t{};
    for (int k = 0; k <= N; ++k) t[k] = linear_of(static_cast<float>(k) / N);
    t[N + 1] = t[N];
    return t;
  }();
  const float at = v * N;
  const int i = static_cast<int>(at);
  return table[i] + (table[i + 1] - table[i]) * (at - i);
}

// The 8-bit component of linear light x (0..1), as encoding it and
// rounding gives: the least x of each code value, found once by halving
// on the floats' order; then from the code of x's place in a fine scale,
// the next codes up while x reaches them.
uint8_t byte_of_linear(float x) {
  constexpr int N = 8192;
  struct Tables {
    std::array<float, 257> least{};  // least[256]: past 1
    std::array<uint8_t, N + 1> from{};
  };
  static const Tables t = [] {
    const auto code = [](float v) { return std::lround(std::clamp(encoded(v), 0.0f, 1.0f) * 255); };
    Tables t;
    for (int b = 1; b < 256; ++b) {
      // Positive floats order as their bits do.
      uint32_t lo = 0, hi = 0x3F800000;  // 0 and 1.0f
      while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        float v;
        std::memcpy(&v, &mid, sizeof v);
        if (code(v) >= b) hi = mid;
        else lo = mid + 1;
      }
      std::memcpy(&t.least[b], &lo, sizeof lo);
    }
    t.least[256] = 2.0f;
    for (int j = 0, b = 0; j <= N; ++j) {
      while (b < 255 && t.least[b + 1] <= static_cast<float>(j) / N) ++b;
      t.from[j] = static_cast<uint8_t>(b);
    }
    return t;
  }();
  int b = t.from[std::clamp(static_cast<int>(x * N), 0, N)];
  while (x >= t.least[b + 1]) ++b;
  return static_cast<uint8_t>(b);
}

}  // namespace

void smoked_glass(std::vector<float>& rgb, float max_luma) {
  lay_glass(rgb, max_luma,
            [&](size_t i, int k, float calm, float g) { rgb[i * 3 + k] = encoded(linear(clamp01(calm)) * g); });
}

void smoked_glass(std::vector<uint8_t>& rgb, float max_luma) {
  std::vector<float> in(rgb.size());
  for (size_t i = 0; i < in.size(); ++i) in[i] = rgb[i] / 255.0f;
  lay_glass(in, max_luma, [&](size_t i, int k, float calm, float g) {
    rgb[i * 3 + k] = byte_of_linear(linear_between(clamp01(calm)) * g);
  });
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
