// CIEDE2000 colour differences (Sharma, Wu and Dalal's formulation), sRGB
// under D65.
#include <algorithm>
#include <cmath>
#include <array>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "pack/pack.h"

namespace torva::pack {

namespace {

// Measures how different two colours look, by converting sRGB to Lab and applying CIEDE2000 in two
// forms. de2000 works in double on one pair; ciede2000_lab4 works in float on four pairs at once
// and replaces most of the trigonometry with vector arithmetic. lab_of serves byte colours for
// both, through lab_of_srgb where floats are wanted. The measure functions apply the double form
// to each pixel pair, and quality_of reduces the differences to a mean and a 95th percentile.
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

// The divisors are the sums of the x and z rows, so white (255, 255, 255) gives x = y = z = 1
// within rounding, hence L = 100 and a = b = 0.
Lab lab_of(const uint8_t c[3]) {
  const double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  // The straight piece avoids the cube root's steep slope near black; both pieces meet at 6/29
  // when t = 216/24389.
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
  // Stretches a for weak colours: g is near 0.5 by the grey axis, about 0.15 at a mean chroma of
  // 25, and approaches 0 for strong colours. Hue and chroma below must use the stretched a.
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
    // Takes the short way round the circle: hues 350 and 10 give -340, which becomes 20.
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(rad(dh / 2));
  const double lm = (p.L + q.L) / 2, cmp = (c1p + c2p) / 2;
  double hm = h1 + h2;
  // With a grey on either side the sum stands, which is the other colour's hue since a grey's is
  // 0. Otherwise the mean is taken on the short arc: 350 and 10 give (360 - 360) / 2 = 0, not 180.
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

namespace {

typedef int Int4 __attribute__((vector_size(16)));

Lab4 sqrt4(Lab4 v) {
#ifdef __SSE__
  return _mm_sqrt_ps(v);
#else
  for (int i = 0; i < 4; ++i) v[i] = std::sqrt(v[i]);
  return v;
#endif
}
// a where the mask is set, else b.
Lab4 pick(Int4 mask, Lab4 a, Lab4 b) { return reinterpret_cast<Lab4>((reinterpret_cast<Int4>(a) & mask) | (reinterpret_cast<Int4>(b) & ~mask)); }
// A NaN lane also becomes 0, because its comparison is false.
Lab4 at_least_0(Lab4 v) { return pick(0 < v, v, Lab4{}); }

}  // namespace

// Each argument holds one component of four colours. lanes limits only the scalar loop for the
// blues, so results in lanes past it lack the rotation term and must not be used.
Lab4 ciede2000_lab4(Lab4 pL, Lab4 pa, Lab4 pb, Lab4 qL, Lab4 qa, Lab4 qb, int lanes) {
  // The hues as unit vectors: the mean hue's multiples come from complex
  // powers, and the hue difference from the identity
  // da'^2 + db^2 = dC'^2 + dH'^2, so no angle is worked out but in the blues.
  // Each case of the formula is worked out in every lane and the lane's own picked.
  const Lab4 c1 = sqrt4(pa * pa + pb * pb), c2 = sqrt4(qa * qa + qb * qb);
  const Lab4 cm = (c1 + c2) * 0.5f, cm2 = cm * cm, cm7 = cm2 * cm2 * cm2 * cm;
  constexpr float P25_7 = 6103515625.0f;  // 25^7
  const Lab4 g = 0.5f * (1 - sqrt4(cm7 / (cm7 + P25_7)));
  const Lab4 a1 = (1 + g) * pa, a2 = (1 + g) * qa;
  const Lab4 c1p = sqrt4(a1 * a1 + pb * pb), c2p = sqrt4(a2 * a2 + qb * qb);
  const Lab4 dl = qL - pL, dc = c2p - c1p;
  const Lab4 da = a2 - a1, db = qb - pb;
  const Lab4 dh2 = at_least_0(da * da + db * db - dc * dc);
  const Lab4 lm = (pL + qL) * 0.5f - 50, cmp = (c1p + c2p) * 0.5f;
  // The mean hue: along the sum of the two hues' unit vectors (their
  // sum when one is grey, as the formula has it); opposite hues: at a
  // right angle to both; both grey: 0.
  const Lab4 sx = a1 / c1p + a2 / c2p, sy = pb / c1p + qb / c2p;
  const Lab4 n = sqrt4(sx * sx + sy * sy);
  // Grey lanes may hold NaN from the 0 / 0 above. The masks steer pick away from those values, so
  // the divisions need no guards.
  const Int4 both = c1p * c2p != 0, apart = n > 1e-6f, first = c1p != 0;
  const Lab4 c = pick(first, c1p, c2p);
  const Lab4 one_x = pick(first, a1, a2) / c, one_y = pick(first, pb, qb) / c;
  const Int4 one = ~both & (c1p + c2p != 0);
  const Lab4 hx = pick(both, pick(apart, sx / n, -pb / c1p), pick(one, one_x, Lab4{} + 1));
  const Lab4 hy = pick(both, pick(apart, sy / n, a1 / c1p), pick(one, one_y, Lab4{}));
  // cos(k h - phase) for k = 1..4 by complex powers of (hx, hy).
  const Lab4 x2 = hx * hx - hy * hy, y2 = 2 * hx * hy;
  const Lab4 x3 = x2 * hx - y2 * hy, y3 = x2 * hy + y2 * hx;
  const Lab4 x4 = x2 * x2 - y2 * y2, y4 = 2 * x2 * y2;
  constexpr float D = 3.14159265f / 180;
  // Each phase is expanded by the cosine sum rule, as in cos(h - 30) = cos h cos 30 + sin h sin
  // 30, so only constant angles need a cosine or sine.
  const Lab4 t = 1 - 0.17f * (hx * std::cos(30 * D) + hy * std::sin(30 * D)) + 0.24f * x2 +
                 0.32f * (x3 * std::cos(6 * D) - y3 * std::sin(6 * D)) - 0.20f * (x4 * std::cos(63 * D) + y4 * std::sin(63 * D));
  const Lab4 l50 = lm * lm;
  const Lab4 sl = 1 + 0.015f * l50 / sqrt4(20 + l50);
  const Lab4 sc = 1 + 0.045f * cmp, sh = 1 + 0.015f * cmp * t;
  Lab4 rt_term{};
  for (int i = 0; i < lanes; ++i) {
    // Skipped hues lie outside about 197 to 343 degrees, where dtheta is at most about 0.02
    // degrees and the term is negligible.
    if (!(hy[i] < -0.3f)) continue;  // the blues, around 275 degrees
    float hm = std::atan2(hy[i], hx[i]) / D;
    if (hm < 0) hm += 360;
    const float e = (hm - 275) / 25;
    const float dtheta = 30 * std::exp(-e * e);
    const float cmp2 = cmp[i] * cmp[i], cmp7 = cmp2 * cmp2 * cmp2 * cmp[i];
    const float rc = 2 * std::sqrt(cmp7 / (cmp7 + P25_7));
    // dH' carries the sign of the hue difference.
    const float cross = a1[i] * qb[i] - pb[i] * a2[i];
    const float dh = cross < 0 ? -std::sqrt(dh2[i]) : std::sqrt(dh2[i]);
    rt_term[i] = -std::sin(2 * dtheta * D) * rc * (dc[i] / sc[i]) * (dh / sh[i]);
  }
  // The rotation term can be negative, so rounding could push the sum below 0; the clamp keeps the
  // root from giving NaN.
  return sqrt4(at_least_0((dl / sl) * (dl / sl) + (dc / sc) * (dc / sc) + dh2 / (sh * sh) + rt_term));
}

float ciede2000_lab(const float p[3], const float q[3]) {
  return ciede2000_lab4(Lab4{} + p[0], Lab4{} + p[1], Lab4{} + p[2], Lab4{} + q[0], Lab4{} + q[1], Lab4{} + q[2], 1)[0];
}

void lab_of_srgb(const uint8_t c[3], float lab[3]) {
  const Lab l = lab_of(c);
  lab[0] = static_cast<float>(l.L), lab[1] = static_cast<float>(l.a), lab[2] = static_cast<float>(l.b);
}

// Reorders d, so callers must not rely on its pixel order afterwards. An empty d returns a default
// Quality.
Quality quality_of(std::vector<float>& d) {
  Quality q;
  const size_t n = d.size();
  if (n == 0) return q;
  double sum = 0;
  for (float v : d) sum += v;
  q.mean = sum / n;
  // Zero-based rank of the 95th percentile: 10 values give ceil(9.5) - 1 = 9, the largest.
  const size_t k = std::min(n - 1, static_cast<size_t>(std::ceil(0.95 * n)) - 1);
  std::nth_element(d.begin(), d.begin() + static_cast<long>(k), d.end());
  q.p95 = d[k];
  return q;
}

// Pixels are paired by position, so shown needs at least as many as fitted.
Quality measure(const Image& fitted, const Image& shown) {
  const size_t n = static_cast<size_t>(fitted.w) * fitted.h;
  std::vector<float> d(n);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<float>(ciede2000(&fitted.rgb[i * 3], &shown.rgb[i * 3]));
  return quality_of(d);
}

Quality measure(const Image& fitted, const Palette& pal, const std::vector<uint8_t>& index) {
  Image shown;
  shown.w = fitted.w;
  shown.h = fitted.h;
  shown.rgb.resize(fitted.rgb.size());
  // Palette components run 0 to 15, and 17 stretches them to the full byte range: 15 * 17 = 255.
  // index needs one entry for each pixel of fitted, since a shorter one leaves the rest black and
  // a longer one writes past the buffer.
  for (size_t i = 0; i < index.size(); ++i)
    for (int k = 0; k < 3; ++k) shown.rgb[i * 3 + k] = static_cast<uint8_t>(pal[index[i]][k] * 17);
  return measure(fitted, shown);
}

}  // namespace torva::pack
