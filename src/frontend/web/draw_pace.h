// The pace of the game's own screen changes (the round's clock once a
// second, the cursor running under a held key), so that the web host can
// sleep until the next one instead of waking every tick. Two equal gaps in
// a row make a pace; a draw input may have caused suspends it until the
// next draw on the pace, and a due tick that passes without a draw ends it
// until two equal gaps come again. Plain logic, tested natively.
#pragma once

#include <cstdint>

namespace frontend::web {

class DrawPace {
 public:
  // The game drew during tick (ticks never decrease).
  void drew(uint64_t tick, bool by_input) {
    if (by_input) {
      steady_ = false;  // the pace is kept: it may go on after the input's draw
      return;
    }
    if (have_ && tick == last_) return;  // more of the same tick's drawing
    if (have_) {
      const uint64_t gap = tick - last_;
      equal_ = gap == gap_ ? equal_ + 1 : 1;
      gap_ = gap;
    }
    have_ = true;
    last_ = tick;
    // A pace of one tick is no reason to sleep longer.
    steady_ = equal_ >= 2 && gap_ >= 2;
  }

  // The tick of the next draw when the pace is known, else 0.
  uint64_t next(uint64_t now_tick) {
    if (!steady_) return 0;
    if (now_tick >= last_ + gap_) {  // due, and nothing drawn: the pace is over
      steady_ = false;
      equal_ = 0;
      return 0;
    }
    return last_ + gap_;
  }

 private:
  uint64_t last_ = 0, gap_ = 0;
  int equal_ = 0;  // gaps in a row of gap_ ticks
  bool have_ = false, steady_ = false;
};

}  // namespace frontend::web
