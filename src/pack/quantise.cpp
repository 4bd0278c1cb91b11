// Sixteen colours: fifteen chosen by libimagequant with every component
// posterised to the palette's 4 bits, refined in CIELAB, and put in the
// order the game wants (0 black, by brightness up to 15); then every pixel
// given the one nearest by CIEDE2000, dithered or not (diffusion in full
// where the picture is smooth, lighter in its textures). The colours are
// chosen two ways and the picture keeps the one that shows it closer.
#include <libimagequant.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "pack/pack.h"

namespace torva::pack {

namespace {

struct LiqDelete {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <class T>
using Liq = std::unique_ptr<T, LiqDelete>;

int luma(const std::array<int, 3>& c) { return 30 * c[0] + 59 * c[1] + 11 * c[2]; }

std::vector<uint8_t> rgba_of(const Image& im) {
  std::vector<uint8_t> rgba(static_cast<size_t>(im.w) * im.h * 4);
  for (size_t i = 0, n = static_cast<size_t>(im.w) * im.h; i < n; ++i) {
    rgba[i * 4] = im.rgb[i * 3];
    rgba[i * 4 + 1] = im.rgb[i * 3 + 1];
    rgba[i * 4 + 2] = im.rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

std::vector<float> floats_of(const Image& im) {
  std::vector<float> f(im.rgb.size());
  for (size_t i = 0; i < f.size(); ++i) f[i] = im.rgb[i] / 255.0f;
  return f;
}

int to_4bit(unsigned char v) { return (v + 8) / 17; }

float dist2(const float* a, const float* b) {
  const float d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// CIELAB of 8-bit sRGB in float, fast enough for every pixel: each
// component's share of X, Y and Z from a table, and the cube root from a
// finely sampled table (an error far below a just-noticeable difference).
struct FastLab {
  float xyz[256][3][3];  // [level][component][X, Y, Z]
  static constexpr int ROOT_STEPS = 4096;
  float root[ROOT_STEPS + 2];
  FastLab() {
    constexpr float M[3][3] = {{0.4124564f / 0.95047f, 0.3575761f / 0.95047f, 0.1804375f / 0.95047f},
                               {0.2126729f, 0.7151522f, 0.0721750f},
                               {0.0193339f / 1.08883f, 0.1191920f / 1.08883f, 0.9503041f / 1.08883f}};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      const float lin = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
      for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) xyz[i][k][j] = M[j][k] * lin;
    }
    for (int i = 0; i <= ROOT_STEPS + 1; ++i) {
      const double t = static_cast<double>(i) / ROOT_STEPS;
      root[i] = static_cast<float>(t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116);
    }
  }
  float f(float t) const {
    const float at = std::clamp(t, 0.0f, 1.0f) * ROOT_STEPS;
    const int i = static_cast<int>(at);
    return root[i] + (root[i + 1] - root[i]) * (at - static_cast<float>(i));
  }
  void operator()(int r, int g, int b, float lab[3]) const {
    float v[3];
    for (int j = 0; j < 3; ++j) v[j] = f(xyz[r][0][j] + xyz[g][1][j] + xyz[b][2][j]);
    lab[0] = 116 * v[1] - 16, lab[1] = 500 * (v[0] - v[1]), lab[2] = 200 * (v[1] - v[2]);
  }
};
const FastLab& fast_lab() {
  static const FastLab table;
  return table;
}

// A palette in CIELAB, one array per component so that the sixteen
// distances are worked out four at a time. Colours left out of the search
// stand far away.
struct PaletteLab {
  typedef Lab4 Four;
  Four L[4], a[4], b[4];
  PaletteLab() {
    for (int c = 0; c < 16; ++c) set(c, FAR);
  }
  void set(int c, const float lab[3]) { L[c / 4][c % 4] = lab[0], a[c / 4][c % 4] = lab[1], b[c / 4][c % 4] = lab[2]; }
  // The nearest colour, the first of equals.
  int nearest(const float lab[3]) const {
    Four d[4];
    for (int q = 0; q < 4; ++q) {
      const Four d0 = lab[0] - L[q], d1 = lab[1] - a[q], d2 = lab[2] - b[q];
      d[q] = d0 * d0 + d1 * d1 + d2 * d2;
    }
    int best = 0;
    float bd = d[0][0];
    for (int c = 1; c < 16; ++c)
      if (d[c / 4][c % 4] < bd) bd = d[c / 4][c % 4], best = c;
    return best;
  }
  // The nearest by CIEDE2000, the first of equals: worked out only for the
  // colours within twice the distance of the nearest in CIELAB (farther
  // ones are next to never nearer to the eye), four at a time.
  int nearest_de2000(const float lab[3]) const {
    Four d[4];
    for (int q = 0; q < 4; ++q) {
      const Four d0 = lab[0] - L[q], d1 = lab[1] - a[q], d2 = lab[2] - b[q];
      d[q] = d0 * d0 + d1 * d1 + d2 * d2;
    }
    float nearest_lab = d[0][0];
    for (int c = 1; c < 16; ++c) nearest_lab = std::min(nearest_lab, d[c / 4][c % 4]);
    const float within = nearest_lab * 4 + 1e-3f;
    int near[16], n = 0;
    for (int c = 0; c < 16; ++c)
      if (d[c / 4][c % 4] <= within) near[n++] = c;
    if (n == 1) return near[0];
    const Four pL = Four{} + lab[0], pa = Four{} + lab[1], pb = Four{} + lab[2];
    int best = near[0];
    float bd = 0;
    for (int i = 0; i < n; i += 4) {
      Four qL, qa, qb;
      for (int j = 0; j < 4; ++j) {
        const int c = near[std::min(i + j, n - 1)];
        qL[j] = L[c / 4][c % 4], qa[j] = a[c / 4][c % 4], qb[j] = b[c / 4][c % 4];
      }
      const int lanes = std::min(4, n - i);
      const Four de = ciede2000_lab4(pL, pa, pb, qL, qa, qb, lanes);
      for (int j = 0; j < lanes; ++j)
        if (i + j == 0 || de[j] < bd) bd = de[j], best = near[i + j];
    }
    return best;
  }
  static constexpr float FAR[3] = {1e9f, 1e9f, 1e9f};
};

void lab_of_4bit(const std::array<int, 3>& c, float lab[3]) {
  const uint8_t v[3] = {static_cast<uint8_t>(c[0] * 17), static_cast<uint8_t>(c[1] * 17), static_cast<uint8_t>(c[2] * 17)};
  lab_of_srgb(v, lab);
}

// libimagequant chooses in its own space and posterises after; a few rounds
// of k-means in CIELAB, each colour moved to the 4-bit neighbour of its
// samples' mean that lies nearest them, bring the palette closer to what a
// person sees. Colour 0 stays black.
void refine(const Image& im, Palette* pal, int used_from) {
  std::vector<float> samples;
  std::vector<float> srgb;
  const size_t n = static_cast<size_t>(im.w) * im.h;
  const FastLab& lab_of = fast_lab();
  for (size_t i = 0; i < n; i += 2) {
    float lab[3];
    lab_of(im.rgb[i * 3], im.rgb[i * 3 + 1], im.rgb[i * 3 + 2], lab);
    samples.insert(samples.end(), lab, lab + 3);
    for (int k = 0; k < 3; ++k) srgb.push_back(im.rgb[i * 3 + k] / 17.0f);
  }
  const size_t m = samples.size() / 3;
  float pal_lab[16][3];
  for (int c = 0; c < 16; ++c) lab_of_4bit((*pal)[c], pal_lab[c]);
  for (int round = 0; round < 4; ++round) {
    double sum_lab[16][3] = {}, sum_rgb[16][3] = {};
    int count[16] = {};
    PaletteLab search;  // black and the colours in use
    search.set(0, pal_lab[0]);
    for (int c = used_from; c < 16; ++c) search.set(c, pal_lab[c]);
    for (size_t i = 0; i < m; ++i) {
      const float* s = &samples[i * 3];
      const int best = search.nearest(s);
      ++count[best];
      for (int k = 0; k < 3; ++k) sum_lab[best][k] += s[k], sum_rgb[best][k] += srgb[i * 3 + k];
    }
    bool moved = false;
    for (int c = std::max(used_from, 1); c < 16; ++c) {
      if (count[c] == 0) continue;
      float mean[3], mean_rgb[3];
      for (int k = 0; k < 3; ++k) mean[k] = static_cast<float>(sum_lab[c][k] / count[c]), mean_rgb[k] = static_cast<float>(sum_rgb[c][k] / count[c]);
      std::array<int, 3> best = (*pal)[c];
      float bd = dist2(mean, pal_lab[c]);
      for (int corner = 0; corner < 8; ++corner) {
        std::array<int, 3> cand;
        for (int k = 0; k < 3; ++k)
          cand[k] = std::clamp(static_cast<int>(mean_rgb[k]) + (corner >> k & 1), 0, 15);
        float lab[3];
        lab_of_4bit(cand, lab);
        const float d = dist2(mean, lab);
        if (d < bd) bd = d, best = cand;
      }
      if (best != (*pal)[c]) {
        (*pal)[c] = best;
        lab_of_4bit(best, pal_lab[c]);
        moved = true;
      }
    }
    if (!moved) break;
  }
}

std::vector<uint8_t> remap(const Image& fitted, const Palette& pal, Dither dither, float level, bool by_eye,
                           const std::vector<float>* strength = nullptr);
std::vector<float> diffusion_strength(const Image& fitted);

// Every other pixel of every other line (no averaging: the extremes stay)
// of a picture large enough, else the picture.
Image every_other(const Image& im) {
  const int step = im.w >= 128 && im.h >= 128 ? 2 : 1;
  Image sample;
  sample.w = (im.w + step - 1) / step;
  sample.h = (im.h + step - 1) / step;
  for (int y = 0; y < im.h; y += step)
    for (int x = 0; x < im.w; x += step) {
      const uint8_t* p = &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3];
      sample.rgb.insert(sample.rgb.end(), p, p + 3);
    }
  return sample;
}

// libimagequant's colours for the sample at a speed, black fixed or not,
// posterised to 4 bits: black at 0, the others from *first_used on (unused
// entries black before them). false when nothing could be chosen.
bool liq_colours(const Image& sample, int speed, bool fix_black, Palette* pal, int* first_used) {
  std::vector<uint8_t> rgba = rgba_of(sample);
  Liq<liq_attr> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 16);
  liq_set_min_posterization(attr.get(), 4);
  liq_set_speed(attr.get(), speed);
  Liq<liq_image> img(liq_image_create_rgba(attr.get(), rgba.data(), sample.w, sample.h, 0));
  liq_result* raw = nullptr;
  if (img == nullptr || (fix_black && liq_image_add_fixed_color(img.get(), liq_color{0, 0, 0, 255}) != LIQ_OK) ||
      liq_image_quantize(img.get(), attr.get(), &raw) != LIQ_OK)
    return false;
  Liq<liq_result> res(raw);
  const liq_palette* lp = liq_get_palette(res.get());
  const int count = static_cast<int>(std::min(lp->count, 16u));
  std::vector<std::array<int, 3>> others;
  bool black_seen = false;
  for (int i = 0; i < count; ++i) {
    const std::array<int, 3> c{to_4bit(lp->entries[i].r), to_4bit(lp->entries[i].g), to_4bit(lp->entries[i].b)};
    if (luma(c) == 0 && !black_seen) black_seen = true;
    else others.push_back(c);
  }
  if (others.size() > 15) {
    // Sixteen without black: the first goes, the most used (libimagequant
    // lists them so). Its neighbours take its pixels and the refinement
    // moves one onto them; over the wallpapers this measures better than
    // dropping the least used, and the other way is there to compare.
    others.erase(others.begin());
  }
  *pal = Palette{};
  *first_used = 16 - static_cast<int>(others.size());
  std::copy(others.begin(), others.end(), pal->begin() + *first_used);
  return true;
}

}  // namespace

Quantised quantise(const Image& fitted, Dither dither, float level,
                   const std::function<bool(const Quantised&)>& acceptable) {
  Quantised q;
  level = std::clamp(level, 0.0f, 1.0f);
  // Sixteen colours are chosen as well from every other pixel of every
  // other line, in a quarter of the time; the two ways are compared on a
  // quarter of that again (over the wallpapers the same way wins but for
  // one near tie, which goes to the closer).
  const Image sample = every_other(fitted);
  const Image score_sample = every_other(sample);
  // Two ways of choosing: quickly with black among the sixteen (the
  // background shows it anyway), and more carefully leaving black out,
  // which places the fifteen better in many a light picture but worse in
  // others. Each is compared by the smaller sample dithered onto the
  // colours nearest in CIELAB (quicker than by CIEDE2000, and over the
  // wallpapers the same one wins), measured, CIEDE2000 mean and a quarter
  // of the 95th percentile; the closer is then dithered
  // in full by CIEDE2000 and kept, or the other if only that one is
  // acceptable (a picture shown exactly ends the search).
  std::vector<float> sample_lab(score_sample.rgb.size());
  const FastLab& lab_of = fast_lab();
  for (size_t i = 0; i < score_sample.rgb.size(); i += 3)
    lab_of(score_sample.rgb[i], score_sample.rgb[i + 1], score_sample.rgb[i + 2], &sample_lab[i]);
  std::vector<float> differences(score_sample.rgb.size() / 3);
  struct Way {
    int speed;
    bool fix_black;
  };
  constexpr Way WAYS[] = {{8, true}, {4, false}};
  struct Made {
    Quantised q;
    double score;
  };
  std::vector<Made> made;
  for (const Way& way : WAYS) {
    Made c;
    int first_used = 0;
    if (!liq_colours(sample, way.speed, way.fix_black, &c.q.pal, &first_used)) continue;
    refine(sample, &c.q.pal, first_used);
    // The refined colours in the game's order again.
    std::stable_sort(c.q.pal.begin() + 1, c.q.pal.end(),
                     [](const std::array<int, 3>& a, const std::array<int, 3>& b) { return luma(a) < luma(b); });
    const std::vector<uint8_t> shown = remap(score_sample, c.q.pal, dither, level, false);
    float pal_lab[16][3];
    for (int k = 0; k < 16; ++k) lab_of_4bit(c.q.pal[k], pal_lab[k]);
    for (size_t i = 0; i < shown.size(); i += 4) {
      const int lanes = static_cast<int>(std::min<size_t>(4, shown.size() - i));
      Lab4 p[3], q[3];
      for (int j = 0; j < 4; ++j) {
        const size_t at = i + std::min(j, lanes - 1);
        for (int k = 0; k < 3; ++k) p[k][j] = sample_lab[at * 3 + k], q[k][j] = pal_lab[shown[at]][k];
      }
      const Lab4 de = ciede2000_lab4(p[0], p[1], p[2], q[0], q[1], q[2], lanes);
      for (int j = 0; j < lanes; ++j) differences[i + j] = de[j];
    }
    const Quality m = quality_of(differences);
    c.score = m.mean + m.p95 / 4;
    made.push_back(std::move(c));
    if (made.back().score == 0 && !acceptable) break;
  }
  if (made.empty()) {
    // Nothing to choose from (cannot happen with a real image): all black.
    q.index.assign(static_cast<size_t>(fitted.w) * fitted.h, 0);
    return q;
  }
  std::stable_sort(made.begin(), made.end(), [](const Made& a, const Made& b) { return a.score < b.score; });
  const std::vector<float> strength = dither == Dither::diffusion ? diffusion_strength(fitted) : std::vector<float>{};
  for (size_t k = 0; k < made.size(); ++k) {
    Made& c = made[k];
    c.q.index = remap(fitted, c.q.pal, dither, level, true, &strength);
    if (!acceptable || acceptable(c.q)) return std::move(c.q);
    if (k == 0) q = c.q;  // the closest, should none be acceptable
  }
  return q;
}

std::vector<uint8_t> remap_to(const Image& fitted, const Palette& pal, Dither dither, float level) {
  return remap(fitted, pal, dither, level, true);
}

namespace {

// How far a picture's light departs from smooth, 16 x 16 pixels a block:
// the L* of its 4 x 4 squares against the plane through them, the mean
// distance (a smooth change of any steepness leaves nothing, and neither
// does a photo's noise of single pixels, which no more hides a band than a
// smooth change does).
struct Texture {
  static constexpr int SIZE = 16, CELL = 4, CELLS = SIZE / CELL;
  int w = 0, h = 0;
  std::vector<float> of;  // by block
  explicit Texture(const Image& im) : w(im.w / SIZE), h(im.h / SIZE), of(static_cast<size_t>(w) * h) {
    const FastLab& t = fast_lab();
    constexpr float MID = (CELLS - 1) / 2.0f, SPREAD = CELLS * CELLS * (CELLS * CELLS - 1) / 12.0f;
    std::vector<float> cells(static_cast<size_t>(w) * CELLS * CELLS);
    for (int by = 0; w > 0 && by < h; ++by) {
      std::fill(cells.begin(), cells.end(), 0.0f);
      for (int y = 0; y < SIZE; ++y) {
        float* row = &cells[static_cast<size_t>(y / CELL) * w * CELLS];
        for (int x = 0; x < w * SIZE; ++x) {
          const uint8_t* p = &im.rgb[(static_cast<size_t>(by * SIZE + y) * im.w + x) * 3];
          row[x / CELL] += 116 * t.f(t.xyz[p[0]][0][1] + t.xyz[p[1]][1][1] + t.xyz[p[2]][2][1]) - 16;
        }
      }
      for (int bx = 0; bx < w; ++bx) {
        const auto cell = [&](int x, int y) { return cells[static_cast<size_t>(y) * w * CELLS + bx * CELLS + x] / (CELL * CELL); };
        float mean = 0, along_x = 0, along_y = 0;
        for (int y = 0; y < CELLS; ++y)
          for (int x = 0; x < CELLS; ++x) mean += cell(x, y), along_x += (x - MID) * cell(x, y), along_y += (y - MID) * cell(x, y);
        mean /= CELLS * CELLS, along_x /= SPREAD, along_y /= SPREAD;
        float departs = 0;
        for (int y = 0; y < CELLS; ++y)
          for (int x = 0; x < CELLS; ++x) departs += std::abs(cell(x, y) - mean - (x - MID) * along_x - (y - MID) * along_y);
        of[static_cast<size_t>(by) * w + bx] = departs / (CELLS * CELLS);
      }
    }
  }
};

// How strongly each pixel's error is passed on, of the level asked for: in
// full where the picture is smooth (there a lighter diffusion bands, each
// colour of the palette showing as a strip), lighter where it has a
// texture of its own, which hides the bands, and there a lighter diffusion
// keeps each pixel nearer its own colour. Empty: in full everywhere.
std::vector<float> diffusion_strength(const Image& fitted) {
  // Texture in L* (of the 4 x 4 squares, off their plane): up to SMOOTH
  // diffusion in full, from TEXTURED on at LIGHT, in between graded. A
  // photo's noise of single pixels (a step or two of 8 bits) stays below
  // SMOOTH; wood's grain or a field of small dots lies above TEXTURED.
  constexpr float SMOOTH = 0.15f, TEXTURED = 0.6f, LIGHT = 0.2f;
  constexpr int B = Texture::SIZE;
  const int bw = fitted.w / B, bh = fitted.h / B;
  if (bw < 2 || bh < 2) return {};
  const Texture texture(fitted);
  std::vector<float> smooth(static_cast<size_t>(bw) * bh);
  for (size_t i = 0; i < smooth.size(); ++i)
    smooth[i] = std::clamp((TEXTURED - texture.of[i]) / (TEXTURED - SMOOTH), 0.0f, 1.0f);
  // A smooth block's error runs into its neighbours: they diffuse in full too.
  std::vector<float> full(smooth);
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx)
      for (int y = std::max(by - 1, 0); y <= std::min(by + 1, bh - 1); ++y)
        for (int x = std::max(bx - 1, 0); x <= std::min(bx + 1, bw - 1); ++x)
          if (smooth[static_cast<size_t>(y) * bw + x] == 1) full[static_cast<size_t>(by) * bw + bx] = 1;
  // Each pixel weighs the blocks whose centres surround it, so the grain of
  // the dithering changes gradually; the pixels past the last block's
  // edge take its own.
  std::vector<float> strength(static_cast<size_t>(fitted.w) * fitted.h);
  for (int y = 0; y < fitted.h; ++y) {
    const float fy = std::clamp((y + 0.5f) / B - 0.5f, 0.0f, bh - 1.0f);
    const int y0 = std::min(static_cast<int>(fy), bh - 2);
    const float wy = fy - static_cast<float>(y0);
    for (int x = 0; x < fitted.w; ++x) {
      const float fx = std::clamp((x + 0.5f) / B - 0.5f, 0.0f, bw - 1.0f);
      const int x0 = std::min(static_cast<int>(fx), bw - 2);
      const float wx = fx - static_cast<float>(x0);
      const float* row0 = &full[static_cast<size_t>(y0) * bw + x0];
      const float* row1 = row0 + bw;
      const float f = (row0[0] * (1 - wx) + row0[1] * wx) * (1 - wy) + (row1[0] * (1 - wx) + row1[1] * wx) * wy;
      strength[static_cast<size_t>(y) * fitted.w + x] = LIGHT + (1 - LIGHT) * f;
    }
  }
  return strength;
}

// by_eye: the nearest colour by CIEDE2000, else in CIELAB. strength: the
// share of the level each pixel passes on (none or empty: all of it).
std::vector<uint8_t> remap(const Image& fitted, const Palette& pal, Dither dither, float level, bool by_eye,
                           const std::vector<float>* strength) {
  if (dither == Dither::ordered) return dither_ordered(floats_of(fitted), fitted.w, fitted.h, pal, level);
  // Floyd-Steinberg in serpentine order on sRGB values, the nearest colour
  // by CIEDE2000; an error large by a distance weighted for the eye is passed
  // on damped, so a colour the palette lacks does not spread as noise. The
  // limit lies where photos measure nearest their source while a smooth ramp
  // between two colours still mixes them; lower, the ramp bands.
  const float spread = dither == Dither::diffusion ? level : 0.0f;
  const float* share = strength != nullptr && !strength->empty() ? strength->data() : nullptr;
  constexpr float DAMP_ABOVE = 0.0015f, DAMP = 0.5f;
  const int w = fitted.w, h = fitted.h;
  constexpr float WEIGHT[3] = {0.5f, 1.0f, 0.45f};
  constexpr int KEY_BITS = 6, KEY_MAX = (1 << KEY_BITS) - 1;
  float colours[16][3];
  for (int c = 0; c < 16; ++c)
    for (int k = 0; k < 3; ++k) colours[c][k] = pal[c][k] / 15.0f;
  // A key's level as the 8-bit value its CIELAB is taken of.
  uint8_t key_level[KEY_MAX + 1];
  for (int i = 0; i <= KEY_MAX; ++i) key_level[i] = static_cast<uint8_t>(i * 255 / KEY_MAX);
  const FastLab& lab_of = fast_lab();
  // The key's bits interleaved, red, green, blue from the top: near colours
  // share a cache line (4 x 4 x 4 levels each), as a picture's neighbours mostly are.
  int interleaved[KEY_MAX + 1];
  for (int i = 0; i <= KEY_MAX; ++i) {
    interleaved[i] = 0;
    for (int b = 0; b < KEY_BITS; ++b) interleaved[i] |= (i >> b & 1) << 3 * b;
  }
  std::vector<int8_t> nearest(1 << (3 * KEY_BITS), -1);
  PaletteLab search;
  float pal_lab[16][3];
  for (int c = 0; c < 16; ++c) {
    lab_of_4bit(pal[c], pal_lab[c]);
    search.set(c, pal_lab[c]);
  }
  // Errors for the line below, by x + 1; the error for the next pixel on
  // the line and the line below's two newest sums stay in registers.
  std::vector<float> err_this(static_cast<size_t>(w + 2) * 3), err_next(static_cast<size_t>(w + 2) * 3);
  std::vector<uint8_t> index(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int ahead = y & 1 ? -1 : 1;
    float carry[3] = {}, below_here[3] = {}, below_ahead[3] = {};
    for (int i = 0; i < w; ++i) {
      const int x = ahead > 0 ? i : w - 1 - i;
      const uint8_t* p = &fitted.rgb[(static_cast<size_t>(y) * w + x) * 3];
      const float* err = &err_this[static_cast<size_t>(x + 1) * 3];
      float v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(p[k] * (1.0f / 255) + err[k] + carry[k], -0.1f, 1.1f);
      // The nearest colour, looked up by the value to KEY_BITS a
      // component and worked out the first time it is met.
      int level[3];
      for (int k = 0; k < 3; ++k) level[k] = std::clamp(static_cast<int>(v[k] * KEY_MAX + 0.5f), 0, KEY_MAX);
      const int key = interleaved[level[0]] << 2 | interleaved[level[1]] << 1 | interleaved[level[2]];
      if (nearest[key] < 0) {
        float lab[3];
        lab_of(key_level[level[0]], key_level[level[1]], key_level[level[2]], lab);
        nearest[key] = static_cast<int8_t>(by_eye ? search.nearest_de2000(lab) : search.nearest(lab));
      }
      const int best = nearest[key];
      index[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(best);
      float e[3], bd = 0;
      for (int k = 0; k < 3; ++k) {
        e[k] = v[k] - colours[best][k];
        bd += WEIGHT[k] * e[k] * e[k];
      }
      const float here = share != nullptr ? spread * share[static_cast<size_t>(y) * w + x] : spread;
      const float k_spread = bd > DAMP_ABOVE ? here * DAMP : here;
      // The pixel behind on the line below has all its shares now.
      float* behind = &err_next[static_cast<size_t>(x + 1 - ahead) * 3];
      for (int k = 0; k < 3; ++k) {
        const float ek = e[k] * k_spread;
        carry[k] = ek * (7.0f / 16);
        behind[k] = below_here[k] + ek * (3.0f / 16);
        below_here[k] = below_ahead[k] + ek * (5.0f / 16);
        below_ahead[k] = ek * (1.0f / 16);
      }
    }
    // The last pixel's own share below; its share beyond the line is lost.
    const int last = ahead > 0 ? w - 1 : 0;
    for (int k = 0; k < 3; ++k) err_next[static_cast<size_t>(last + 1) * 3 + k] = below_here[k];
    std::swap(err_this, err_next);
  }
  return index;
}

}  // namespace

}  // namespace torva::pack
