#include "frontend/bell_tone.h"

#include <algorithm>

namespace frontend {

std::vector<int16_t> bell_samples(int rate, int volume) {
  const int tone = rate * BELL_TONE_MS / 1000;
  const int gap = rate * BELL_GAP_MS / 1000;
  const int ramp = std::max(1, rate / 1000);  // 1 ms edges, so it does not click
  const int amplitude = 6000 * std::clamp(volume, 0, 100) / 100;  // a buzzer, not an alarm
  std::vector<int16_t> s(static_cast<size_t>(tone + gap), 0);
  for (int i = 0; i < tone; ++i) {
    // Square wave: high in the first half of each period.
    bool high = (static_cast<long long>(i) * BELL_HZ * 2 / rate) % 2 == 0;
    int edge = std::min({i, tone - 1 - i, ramp});
    s[static_cast<size_t>(i)] = static_cast<int16_t>((high ? amplitude : -amplitude) * edge / ramp);
  }
  return s;
}

}  // namespace frontend
