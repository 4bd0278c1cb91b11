// Where the 640 x 400 picture goes in the window: our own arithmetic, so
// that every mode is a table of window sizes to rectangles.
#pragma once

namespace frontend::window {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

enum class Filter { NEAREST, LINEAR };

struct ScaleMode {
  bool aspect_4_3 = false;  // pixels 1.2 x taller, as on a period monitor
  bool sharp = false;       // integer nearest-neighbour up, then smooth down
};

struct Layout {
  Rect dest;          // the picture in the drawable; empty when nothing fits
  int stage_w = 0;    // sharp: size of the nearest-neighbour stage, 0 = none
  int stage_h = 0;
  Filter filter = Filter::NEAREST;  // source (or stage) to dest
  bool operator==(const Layout&) const = default;
};

// Layout for a drawable of out_w x out_h pixels.
Layout compute_layout(int out_w, int out_h, ScaleMode mode);

// Height of the picture's shape for a width of 640: 400, or 480 in 4:3.
int shape_height(bool aspect_4_3);

// Largest whole factor whose picture fits in w x h (at least 1): the size a
// window opens at when no --scale is given.
int largest_scale(int w, int h, bool aspect_4_3);

}  // namespace frontend::window
