#include "frontend/web/page_frame.h"

#include <cstring>

#include "machine/marks.h"

namespace frontend::web {

using machine::SCREEN_H;
using machine::SCREEN_W;

namespace {

// One pixel: red and blue change places, alpha set.
uint32_t rgba_of(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// n pixels (a whole number of rows) from from into to, which may be the
// same: eight pixels a step as vectors where the target has them, one at a
// time where it has none (the page's own build: as small as it is quick).
void rgba_copy(const uint32_t* from, uint32_t* to, size_t n) {
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__)
  typedef uint32_t Eight __attribute__((vector_size(32)));
  static_assert(SCREEN_W % 8 == 0, "rows are whole steps");
  for (size_t i = 0; i < n; i += 8) {
    Eight x;
    std::memcpy(&x, from + i, sizeof x);
    x = (x & 0xFF00) | (x << 16 & 0xFF0000) | (x >> 16 & 0xFF) | 0xFF000000;
    std::memcpy(to + i, &x, sizeof x);
  }
#else
  for (size_t i = 0; i < n; ++i) to[i] = rgba_of(from[i]);
#endif
}

}  // namespace

void to_rgba(uint32_t* px, size_t n) {
  const size_t whole = n / SCREEN_W * SCREEN_W;
  rgba_copy(px, px, whole);
  for (size_t i = whole; i < n; ++i) px[i] = rgba_of(px[i]);
}

PageFrame::PageFrame() : pixels_(new uint32_t[static_cast<size_t>(SCREEN_W) * SCREEN_H]) {}

const uint8_t* PageFrame::show(const machine::Machine& m, bool marks) {
  const machine::Composer::Rows rows = composer_.update(m);
  // A text row's marks lie within it, so a row not composed again keeps
  // its own.
  const bool whole = whole_ && marks == marks_;
  const int first = whole ? rows.first : 0, last = whole ? rows.last : SCREEN_H;
  if (first < last) {
    const size_t at = static_cast<size_t>(first) * SCREEN_W, n = static_cast<size_t>(last - first) * SCREEN_W;
    rgba_copy(composer_.frame() + at, pixels_.get() + at, n);
    if (marks) machine::draw_marks(m, pixels_.get(), first / 16, (last + 15) / 16, rgba_of);
  }
  whole_ = true;
  marks_ = marks;
  return reinterpret_cast<const uint8_t*>(pixels_.get());
}

}  // namespace frontend::web
