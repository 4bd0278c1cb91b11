// Window sizes to the picture's rectangle, for every scaling mode.
#if __has_include(<SDL.h>)  // the window front-end is built
#include <gtest/gtest.h>

#include <cstdlib>

#include "frontend/window/scaling.h"

namespace {

using frontend::window::compute_layout;
using frontend::window::Filter;
using frontend::window::Layout;
using frontend::window::Rect;
using frontend::window::ScaleMode;

// Feeds window sizes to compute_layout and checks the rectangle, the stage size and the filter
// that come back. One test compares a table of worked sizes, another sweeps many sizes for rules
// that hold whatever the mode, and the last checks the scale picked for a given space. The first
// flag of a mode asks for 4:3, the second for a sharp picture.
constexpr ScaleMode SQUARE{false, false};
constexpr ScaleMode PERIOD{true, false};  // 4:3
constexpr ScaleMode SHARP{false, true};
constexpr ScaleMode SHARP_PERIOD{true, true};
constexpr Filter N = Filter::NEAREST;
constexpr Filter L = Filter::LINEAR;

// The wanted layout reads as the rectangle (x, y, width, height), then the stage's width and
// height, then the filter. A stage of 0 by 0 means the picture is scaled in one step.
struct Case {
  const char* what;
  int w, h;
  ScaleMode mode;
  Layout want;
};

// Square 1920x1080: 1920/640 is 3 and 1080/400 is 2.7, so the factor is 2, the picture 1280x800,
// and half of what is left over gives 320 and 140. Sharp keeps 2.7 for 1728x1080 and rounds it up
// to 3 for the 1920x1200 stage.
const Case CASES[] = {
    // Whole factors, centred, black bars around.
    {"exact 1x", 640, 400, SQUARE, {{0, 0, 640, 400}, 0, 0, N}},
    {"exact 2x", 1280, 800, SQUARE, {{0, 0, 1280, 800}, 0, 0, N}},
    {"1080p: 2x, bars on all sides", 1920, 1080, SQUARE, {{320, 140, 1280, 800}, 0, 0, N}},
    {"one pixel short of 2x", 1279, 799, SQUARE, {{319, 199, 640, 400}, 0, 0, N}},
    {"4K: height limits to 5x", 3840, 2160, SQUARE, {{320, 80, 3200, 2000}, 0, 0, N}},
    {"tall window", 800, 1200, SQUARE, {{80, 400, 640, 400}, 0, 0, N}},
    // Smaller than the machine's screen: shrink smoothly, keep the shape.
    {"one column short", 639, 400, SQUARE, {{0, 0, 639, 399}, 0, 0, L}},
    {"half size", 320, 200, SQUARE, {{0, 0, 320, 200}, 0, 0, L}},
    {"square small window", 400, 400, SQUARE, {{0, 75, 400, 250}, 0, 0, L}},
    {"a sliver", 2, 1, SQUARE, {{0, 0, 1, 1}, 0, 0, L}},
    {"too thin for a row", 1, 30, SQUARE, {{0, 0, 0, 0}, 0, 0, N}},
    {"minimised", 0, 0, SQUARE, {{0, 0, 0, 0}, 0, 0, N}},
    // 4:3: pixels 1.2 times taller, 640 x 480 a factor.
    {"4:3 exact", 640, 480, PERIOD, {{0, 0, 640, 480}, 0, 0, N}},
    {"4:3 1080p", 1920, 1080, PERIOD, {{320, 60, 1280, 960}, 0, 0, N}},
    {"4:3 in 640x400", 640, 400, PERIOD, {{53, 0, 533, 400}, 0, 0, L}},
    // Sharp: the largest fit, through a stage of whole factors at or above it.
    {"sharp 1080p", 1920, 1080, SHARP, {{96, 0, 1728, 1080}, 1920, 1200, L}},
    {"sharp at a whole factor needs no stage", 1280, 800, SHARP, {{0, 0, 1280, 800}, 0, 0, N}},
    {"sharp below 1x", 320, 200, SHARP, {{0, 0, 320, 200}, 640, 400, L}},
    {"sharp 4:3 1080p", 1920, 1080, SHARP_PERIOD, {{240, 0, 1440, 1080}, 1920, 1200, L}},
    {"sharp 4:3 exact: rows smoothed", 640, 480, SHARP_PERIOD, {{0, 0, 640, 480}, 640, 800, L}},
};

TEST(WindowScaling, WindowSizesToRectangles) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    Layout got = compute_layout(c.w, c.h, c.mode);
    EXPECT_EQ(got.dest, c.want.dest) << "got " << got.dest.x << "," << got.dest.y << " " << got.dest.w << "x"
                                     << got.dest.h;
    EXPECT_EQ(got.stage_w, c.want.stage_w);
    EXPECT_EQ(got.stage_h, c.want.stage_h);
    EXPECT_EQ(got.filter, c.want.filter);
  }
}

// The odd steps of 37 and 29 make both even and odd sizes come up, so the rounding of the bars is
// tried both ways.
TEST(WindowScaling, PictureAlwaysInsideTheWindow) {
  for (ScaleMode mode : {SQUARE, PERIOD, SHARP, SHARP_PERIOD})
    for (int w = 1; w < 2000; w += 37)
      for (int h = 1; h < 1300; h += 29) {
        Rect r = compute_layout(w, h, mode).dest;
        if (r.w == 0 || r.h == 0) continue;  // nothing fits: nothing drawn
        ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h) << w << "x" << h;
        // Centred to within a pixel.
        ASSERT_LE(std::abs((w - r.w) - 2 * r.x), 1);
        ASSERT_LE(std::abs((h - r.h) - 2 * r.y), 1);
      }
}

// The smaller of the two whole quotients wins: 1888/640 gives 2 and 1016/400 gives 2. With 4:3 the
// height is divided by 480, which still gives 2.
TEST(WindowScaling, OpeningSize) {
  using frontend::window::largest_scale;
  EXPECT_EQ(largest_scale(1888, 1016, false), 2);
  EXPECT_EQ(largest_scale(1888, 1016, true), 2);
  EXPECT_EQ(largest_scale(3808, 2096, false), 5);
  EXPECT_EQ(largest_scale(600, 300, false), 1);  // never below 1
}

}  // namespace
#endif
