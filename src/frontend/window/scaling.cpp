#include "frontend/window/scaling.h"

#include <algorithm>

#include "machine/machine.h"

namespace frontend::window {

namespace {

constexpr int W = machine::SCREEN_W;
constexpr int H = machine::SCREEN_H;

Rect centred(int out_w, int out_h, int w, int h) { return Rect{(out_w - w) / 2, (out_h - h) / 2, w, h}; }

// The largest rectangle of the shape W x sh that fits, not rounded to a factor.
Rect fit(int out_w, int out_h, int sh) {
  long long w = out_w, h = out_h;
  if (w * sh <= h * W) {
    h = w * sh / W;
  } else {
    w = h * W / sh;
  }
  return centred(out_w, out_h, static_cast<int>(w), static_cast<int>(h));
}

int ceil_div(int a, int b) { return (a + b - 1) / b; }

}  // namespace

int shape_height(bool aspect_4_3) { return aspect_4_3 ? H * 6 / 5 : H; }

int largest_scale(int w, int h, bool aspect_4_3) {
  return std::max(1, std::min(w / W, h / shape_height(aspect_4_3)));
}

Layout compute_layout(int out_w, int out_h, ScaleMode mode) {
  Layout l;
  if (out_w <= 0 || out_h <= 0) return l;
  const int sh = shape_height(mode.aspect_4_3);
  if (mode.sharp) {
    l.dest = fit(out_w, out_h, sh);
    if (l.dest.w == 0 || l.dest.h == 0) return Layout{};
    // Whole factors at or above the destination, so the smoothing only
    // ever shrinks: pixel edges stay within one screen pixel.
    l.stage_w = W * ceil_div(l.dest.w, W);
    l.stage_h = H * ceil_div(l.dest.h, H);
    if (l.stage_w == l.dest.w && l.stage_h == l.dest.h) {
      l.stage_w = l.stage_h = 0;  // already a whole factor: no stage needed
    } else {
      l.filter = Filter::LINEAR;
    }
    return l;
  }
  const int k = std::min(out_w / W, out_h / sh);
  if (k >= 1) {
    l.dest = centred(out_w, out_h, W * k, sh * k);
    return l;
  }
  // Smaller than the machine's screen: shrink smoothly, since dropping
  // whole lines would drop strokes of the glyphs.
  l.dest = fit(out_w, out_h, sh);
  if (l.dest.w == 0 || l.dest.h == 0) return Layout{};
  l.filter = Filter::LINEAR;
  return l;
}

}  // namespace frontend::window
