// CIEDE2000 colour differences (Sharma, Wu and Dalal's formulation), sRGB
// under D65.
#include <algorithm>
#include <cmath>
#include <array>

#include "pack/pack.h"

namespace torva::pack {

namespace {

struct Lab {
  double L, a, b;
};

double linear(uint8_t v) {
  static const auto table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table[v];
}

Lab lab_of(const uint8_t c[3]) {
  const double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

constexpr double PI = 3.14159265358979323846;
double deg(double r) { return r * 180 / PI; }
double rad(double d) { return d * PI / 180; }

double de2000(const Lab& p, const Lab& q) {
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b);
  const double cm = (c1 + c2) / 2;
  const double cm7 = std::pow(cm, 7);
  const double g = 0.5 * (1 - std::sqrt(cm7 / (cm7 + std::pow(25.0, 7))));
  const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
  const double c1p = std::hypot(a1, p.b), c2p = std::hypot(a2, q.b);
  auto hue = [](double b, double a) {
    if (a == 0 && b == 0) return 0.0;
    double h = deg(std::atan2(b, a));
    return h < 0 ? h + 360 : h;
  };
  const double h1 = hue(p.b, a1), h2 = hue(q.b, a2);
  const double dl = q.L - p.L, dc = c2p - c1p;
  double dh = 0;
  if (c1p * c2p != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
  const double lm = (p.L + q.L) / 2, cmp = (c1p + c2p) / 2;
  double hm = h1 + h2;
  if (c1p * c2p != 0) {
    if (std::fabs(h1 - h2) <= 180) hm = (h1 + h2) / 2;
    else hm = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
  }
  const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) +
                   0.32 * std::cos(rad(3 * hm + 6)) - 0.20 * std::cos(rad(4 * hm - 63));
  const double dtheta = 30 * std::exp(-((hm - 275) / 25) * ((hm - 275) / 25));
  const double cmp7 = std::pow(cmp, 7);
  const double rc = 2 * std::sqrt(cmp7 / (cmp7 + std::pow(25.0, 7)));
  const double l50 = (lm - 50) * (lm - 50);
  const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
  const double sc = 1 + 0.045 * cmp, sh = 1 + 0.015 * cmp * t;
  const double rt = -std::sin(rad(2 * dtheta)) * rc;
  return std::sqrt((dl / sl) * (dl / sl) + (dc / sc) * (dc / sc) + (dH / sh) * (dH / sh) + rt * (dc / sc) * (dH / sh));
}

}  // namespace

double ciede2000(const uint8_t a[3], const uint8_t b[3]) { return de2000(lab_of(a), lab_of(b)); }

void lab_of_srgb(const uint8_t c[3], float lab[3]) {
  const Lab l = lab_of(c);
  lab[0] = static_cast<float>(l.L), lab[1] = static_cast<float>(l.a), lab[2] = static_cast<float>(l.b);
}

Quality measure(const Image& fitted, const Image& shown) {
  Quality q;
  const size_t n = static_cast<size_t>(fitted.w) * fitted.h;
  if (n == 0) return q;
  std::vector<float> d(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    d[i] = static_cast<float>(ciede2000(&fitted.rgb[i * 3], &shown.rgb[i * 3]));
    sum += d[i];
  }
  q.mean = sum / n;
  const size_t k = std::min(n - 1, static_cast<size_t>(std::ceil(0.95 * n)) - 1);
  std::nth_element(d.begin(), d.begin() + static_cast<long>(k), d.end());
  q.p95 = d[k];
  return q;
}

Quality measure(const Image& fitted, const Palette& pal, const std::vector<uint8_t>& index) {
  Image shown;
  shown.w = fitted.w;
  shown.h = fitted.h;
  shown.rgb.resize(fitted.rgb.size());
  for (size_t i = 0; i < index.size(); ++i)
    for (int k = 0; k < 3; ++k) shown.rgb[i * 3 + k] = static_cast<uint8_t>(pal[index[i]][k] * 17);
  return measure(fitted, shown);
}

}  // namespace torva::pack
