// The page's frame, kept from one animation frame to the next: after each
// kind of change, with the marks switched on and off, the canvas is given
// what composing the screen from nothing gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/web/page_frame.h"
#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/marks.h"
#include "machine/textcodes.h"

namespace {

using machine::Machine;
using machine::SCREEN_H;
using machine::SCREEN_W;

constexpr size_t PIXELS = static_cast<size_t>(SCREEN_W) * SCREEN_H;

// The expected picture, built with no state from earlier frames. to_rgba comes last because it
// rewrites the pixels in place, from the 0x00RRGGBB of compose_frame to the canvas's bytes.
std::vector<uint32_t> from_nothing(const Machine& m, bool marks) {
  std::vector<uint32_t> px(PIXELS);
  machine::compose_frame(m, px.data());
  if (marks) machine::draw_marks(m, px.data());
  frontend::web::to_rgba(px.data());
  return px;
}

// Copies the frame out, 4 bytes a pixel, so that the result compares as a vector. f is not const:
// show works on what f kept from earlier calls.
std::vector<uint32_t> shown(frontend::web::PageFrame& f, const Machine& m, bool marks) {
  std::vector<uint32_t> px(PIXELS);
  std::memcpy(px.data(), f.show(m, marks), PIXELS * 4);
  return px;
}

// Blocks of the seven colours on row y (each a marked cell pair).
void blocks(Machine& m, int y) {
  m.console_locate(20, y);
  // Colours ESC[31m to ESC[37m; 81 A1 is the Shift-JIS of the block, two cells wide, so the seven
  // fill columns 20 to 33.
  for (int c = 1; c <= 7; ++c) m.console_write("\x1b[3" + std::to_string(c) + "m\x81\xA1");  // ■
}

TEST(PageFrame, EachFrameIsTheScreenComposedFromNothing) {
  struct Step {
    const char* what;
    bool marks;
    void (*change)(Machine& m);
  };
  // The steps build on each other, so their order matters: the text written with marks off must
  // still be there when they come on again.
  const Step steps[] = {
      {"the first frame, with marks", true, [](Machine& m) { blocks(m, 4), blocks(m, 9); }},
      {"the same screen again", true, [](Machine&) {}},
      {"a block on row 9 overwritten, the marks on row 4 kept", true,
       [](Machine& m) { m.console_locate(20, 9), m.console_write("\x1b[0mAB"); }},
      {"blocks on a new row", true, [](Machine& m) { blocks(m, 15); }},
      {"marks off", false, [](Machine&) {}},
      {"text on row 4 without marks", false, [](Machine& m) { m.console_locate(0, 4), m.console_write("SCORE"); }},
      {"marks on again", true, [](Machine&) {}},
      {"a picture under the blocks", true,
       [](Machine& m) {
         // 80 bytes a line x 16 lines x 6 text rows: the picture lies under rows 0 to 5, so behind
         // the blocks of row 4 but not those of row 15.
         for (auto& p : m.plane)
           for (size_t i = 0; i < 80 * 16 * 6; ++i) p[i] = static_cast<uint8_t>(i * 37);
         m.graphics_display = true;
         m.palette[3][0] = 15;
         m.touch();
       }},
      {"the screen scrolled", true,
       [](Machine& m) {
         m.console_locate(0, 23);
         m.console_write("\r\n\r\n\r\n");
       }},
  };
  Machine m;
  frontend::web::PageFrame frame;
  for (const Step& s : steps) {
    s.change(m);
    // Stops at the first difference, as later steps start from this one's state.
    ASSERT_EQ(shown(frame, m, s.marks), from_nothing(m, s.marks)) << s.what;
  }
}

TEST(PageFrame, BytesAreTheCanvasOrder) {
  uint32_t px[3] = {0x00123456, 0x00FF0000, 0x000000FF};
  frontend::web::to_rgba(px, 3);
  // Red, green, blue, then an opaque alpha: 0x00123456 becomes 12 34 56 FF. Comparing bytes rather
  // than words keeps the check independent of the host's byte order.
  const uint8_t want[12] = {0x12, 0x34, 0x56, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(px, want, sizeof want), 0);
}

}  // namespace
