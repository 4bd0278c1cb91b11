// The bell's sound: the PC-98's buzzer of about 2 kHz, a short tone and a
// rest, as samples; the window plays it through SDL, the libretro core
// through its front-end's audio.
#pragma once

#include <cstdint>
#include <vector>

namespace frontend {

inline constexpr int BELL_HZ = 2000;
inline constexpr int BELL_TONE_MS = 70;  // then a rest, so four beeps stay four
inline constexpr int BELL_GAP_MS = 50;
inline constexpr int BELL_QUEUE_MAX = 8;  // beeps waiting; more are dropped

// One beep (tone, then silence) as signed 16-bit mono samples at rate,
// at volume 0..100.
std::vector<int16_t> bell_samples(int rate, int volume = 100);

}  // namespace frontend
