// The frame the page hands to its canvas: the game's frame kept from one
// animation frame to the next (only what changed is composed again), and a
// copy of it with the colour-blind marks, in the canvas's byte order.
#pragma once

#include <cstdint>
#include <memory>

#include "machine/compose.h"
#include "machine/machine.h"

namespace frontend::web {

// 0x00RRGGBB into the canvas's bytes R, G, B, A, in place: n pixels.
void to_rgba(uint32_t* px, size_t n = static_cast<size_t>(machine::SCREEN_W) * machine::SCREEN_H);

class PageFrame {
 public:
  PageFrame();
  // The canvas's RGBA bytes of m's screen (SCREEN_W x SCREEN_H, held until
  // the next call), with the marks when marks is set: the rows composed
  // again are copied, every row the first time and after marks changed.
  const uint8_t* show(const machine::Machine& m, bool marks);

 private:
  machine::Composer composer_;
  // An array rather than a vector, whose value-initialisation is an
  // element-wise loop in the page's build. Left unset: show() copies every
  // pixel of it the first time (zeroing it was a millisecond of the page's
  // start).
  std::unique_ptr<uint32_t[]> pixels_;
  bool whole_ = false;  // pixels_ holds the whole frame as last shown
  bool marks_ = false;  // ... with the marks
};

}  // namespace frontend::web
