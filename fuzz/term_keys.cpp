// The terminal's key decoder: bytes in pieces of fuzzed sizes at fuzzed
// times, every event taken out and its keys held as the terminal holds them
// (KeyHolds), the waiting bytes timed out at the end. Every key that is down
// goes up once its time and reads have run out.
#include <cstddef>
#include <cstdint>

#include "frontend/terminal/term_keys.h"
#include "machine/machine.h"

namespace {

// Steps of the clock around each of KeyHolds' thresholds.
constexpr int64_t STEPS[16] = {0, 1, 4, 5, 9, 10, 39, 40, 41, 79, 80, 99, 100, 101, 150, 1000};

bool any_key_held(const machine::Machine& m) {
  for (uint8_t group : m.key_state)
    if (group != 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using frontend::term::KeyEvent;
  static machine::Machine m;  // large: made once
  m.release_all_keys();
  m.typed.clear();
  frontend::term::InputDecoder decoder;
  frontend::term::KeyHolds holds;
  KeyEvent ev;
  int64_t now = 0;
  auto take = [&] {
    while (decoder.next(now, ev)) {
      if (ev.kind == KeyEvent::FOCUS_OUT) {
        holds.release_all(m);
        if (holds.any_down() || any_key_held(m)) __builtin_trap();
      } else if ((ev.kind == KeyEvent::PRESS || ev.kind == KeyEvent::REPEAT) && ev.key >= 0 && ev.key <= 0x7F) {
        if (ev.shift) holds.press(m, machine::key::SHIFT, now);
        holds.press(m, ev.key, now);
        if (!m.key_held(ev.key)) __builtin_trap();
      }
    }
    holds.expire(m, now);
    if (holds.repeat_interval() < 10) __builtin_trap();
  };
  size_t i = 0;
  while (i < size) {
    const size_t piece = 1 + data[i] % 16;
    const int64_t step = STEPS[data[i] >> 4];
    ++i;
    const size_t n = piece < size - i ? piece : size - i;
    decoder.feed(reinterpret_cast<const char*>(data + i), n, now);
    i += n;
    take();
    now += step;
  }
  now += 1000;
  take();
  // Past every hold's time, and its reads: nothing stays down.
  for (int r = 0; r <= frontend::term::MIN_READS; ++r) holds.expire(m, now + 1000);
  if (holds.any_down() || any_key_held(m)) __builtin_trap();
  return 0;
}
