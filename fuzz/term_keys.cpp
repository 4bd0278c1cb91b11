// The terminal's key decoder: bytes in pieces of fuzzed sizes at rising
// times, every event taken out, the waiting bytes timed out at the end.
#include <cstddef>
#include <cstdint>

#include "frontend/terminal/term_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  frontend::term::InputDecoder decoder;
  frontend::term::KeyEvent ev;
  int64_t now = 0;
  size_t i = 0;
  while (i < size) {
    const size_t piece = 1 + data[i] % 16;
    ++i;
    const size_t n = piece < size - i ? piece : size - i;
    decoder.feed(reinterpret_cast<const char*>(data + i), n, now);
    i += n;
    while (decoder.next(now, ev)) {
    }
    now += 1 + (n % 3) * 30;
  }
  now += 1000;
  while (decoder.next(now, ev)) {
  }
  return 0;
}
