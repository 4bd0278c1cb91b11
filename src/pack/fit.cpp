#include <algorithm>
#include <cmath>

#include "pack/pack.h"

namespace torva::pack {

namespace {

// sRGB and linear light: averaging is done on light, not on its code values.
struct Gamma {
  float to_linear[256];
  uint8_t to_srgb[4097];
  Gamma() {
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      to_linear[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    for (int i = 0; i <= 4096; ++i) {
      const double l = i / 4096.0;
      const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
      to_srgb[i] = static_cast<uint8_t>(std::clamp(std::lround(c * 255), 0L, 255L));
    }
  }
};
const Gamma& gamma() {
  static const Gamma g;
  return g;
}

// Output pixel i covers source [start + i * step, start + (i + 1) * step):
// each source pixel it touches weighs by how much of it is covered.
struct Taps {
  std::vector<int> first, count;
  std::vector<float> weight;  // count[i] weights from offset[i]
  std::vector<size_t> offset;
};
Taps make_taps(int n_out, double start, double step, int n_src) {
  Taps t;
  for (int i = 0; i < n_out; ++i) {
    const double a = start + i * step, b = a + step;
    int j0 = static_cast<int>(std::floor(a)), j1 = static_cast<int>(std::ceil(b)) - 1;
    j0 = std::clamp(j0, 0, n_src - 1);
    j1 = std::clamp(j1, j0, n_src - 1);
    t.first.push_back(j0);
    t.count.push_back(j1 - j0 + 1);
    t.offset.push_back(t.weight.size());
    double sum = 0;
    std::vector<double> w;
    for (int j = j0; j <= j1; ++j) {
      const double cover = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
      w.push_back(std::max(cover, 0.0));
      sum += w.back();
    }
    for (double v : w) t.weight.push_back(static_cast<float>(sum > 0 ? v / sum : 1.0 / w.size()));
  }
  return t;
}

// src's window (x0, y0, ww x wh in source pixels) resampled to ow x oh, into
// dst at (dx, dy).
void resample(const Image& src, double x0, double y0, double ww, double wh, int ow, int oh, Image* dst, int dx,
              int dy) {
  const Taps tx = make_taps(ow, x0, ww / ow, src.w);
  const Taps ty = make_taps(oh, y0, wh / oh, src.h);
  const Gamma& g = gamma();
  // Only the source lines the window touches, each resampled across once.
  const int line0 = ty.first.front(), line1 = ty.first.back() + ty.count.back() - 1;
  std::vector<float> across(static_cast<size_t>(line1 - line0 + 1) * ow * 3);
  for (int y = line0; y <= line1; ++y) {
    const uint8_t* row = &src.rgb[static_cast<size_t>(y) * src.w * 3];
    float* out = &across[static_cast<size_t>(y - line0) * ow * 3];
    for (int x = 0; x < ow; ++x) {
      float r = 0, gr = 0, b = 0;
      const float* w = &tx.weight[tx.offset[x]];
      const uint8_t* p = row + static_cast<size_t>(tx.first[x]) * 3;
      for (int k = 0; k < tx.count[x]; ++k, p += 3) {
        r += w[k] * g.to_linear[p[0]];
        gr += w[k] * g.to_linear[p[1]];
        b += w[k] * g.to_linear[p[2]];
      }
      out[x * 3] = r, out[x * 3 + 1] = gr, out[x * 3 + 2] = b;
    }
  }
  // Down: a whole line of weighted source lines at a time, which the
  // compiler does several values at once.
  std::vector<float> line(static_cast<size_t>(ow) * 3);
  for (int y = 0; y < oh; ++y) {
    const float* w = &ty.weight[ty.offset[y]];
    std::fill(line.begin(), line.end(), 0.0f);
    for (int k = 0; k < ty.count[y]; ++k) {
      const float* in = &across[static_cast<size_t>(ty.first[y] - line0 + k) * ow * 3];
      const float wk = w[k];
      for (int x = 0; x < ow * 3; ++x) line[x] += wk * in[x];
    }
    uint8_t* out = &dst->rgb[(static_cast<size_t>(dy + y) * dst->w + dx) * 3];
    for (int x = 0; x < ow * 3; ++x) out[x] = g.to_srgb[std::clamp(static_cast<int>(line[x] * 4096 + 0.5f), 0, 4096)];
  }
}

}  // namespace

Image fit_image(const Image& src, int w, int h, bool letterbox) {
  Image out;
  out.w = w;
  out.h = h;
  out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
  const double sx = static_cast<double>(w) / src.w, sy = static_cast<double>(h) / src.h;
  if (letterbox) {
    const double s = std::min(sx, sy);
    const int ow = std::clamp(static_cast<int>(std::lround(src.w * s)), 1, w);
    const int oh = std::clamp(static_cast<int>(std::lround(src.h * s)), 1, h);
    resample(src, 0, 0, src.w, src.h, ow, oh, &out, (w - ow) / 2, (h - oh) / 2);
  } else {
    const double s = std::max(sx, sy);
    const double ww = w / s, wh = h / s;
    resample(src, (src.w - ww) / 2, (src.h - wh) / 2, ww, wh, w, h, &out, 0, 0);
  }
  return out;
}

}  // namespace torva::pack
