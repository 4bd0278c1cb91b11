// The libretro core's costs as a front-end meets them: one frame at the
// prompt and in a round (the hand-over to the game's thread and back, its
// ticks, the composed frame), and loading a state a minute into a round
// (its replay). Each as min / median / max over repetitions, and as
// ratios to a yardstick measured in the same run: copying one frame (1 MB).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frontend/libretro/libretro_api.h"

namespace {

int16_t pad[16];

bool environment(unsigned cmd, void* data) {
  if (cmd == RETRO_ENVIRONMENT_GET_VARIABLE) {
    auto* v = static_cast<retro_variable*>(data);
    v->value = std::strcmp(v->key, "torva_seed") == 0 ? "7" : nullptr;
    return v->value != nullptr;
  }
  return cmd == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT || cmd == RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME;
}
void video(const void*, unsigned, unsigned, size_t) {}
size_t batch(const int16_t*, size_t n) { return n; }
void poll() {}
int16_t input(unsigned port, unsigned device, unsigned, unsigned id) {
  return port == 0 && device == RETRO_DEVICE_JOYPAD && id < 16 ? pad[id] : 0;
}

void frames(int n) {
  for (int i = 0; i < n; ++i) retro_run();
}

// Nanoseconds per call of f, min / median / max over reps runs of n calls.
std::vector<double> measure(const std::function<void()>& f, int n, int reps = 15) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) f();
    t.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / n);
  }
  std::sort(t.begin(), t.end());
  return {t.front(), t[t.size() / 2], t.back()};
}

void report(const char* what, const std::vector<double>& t, const std::vector<double>& yard) {
  std::printf("%-34s min %9.1f / median %9.1f / max %9.1f us = %7.2f / %7.2f / %7.2f x memcpy of a frame\n", what,
              t[0] / 1e3, t[1] / 1e3, t[2] / 1e3, t[0] / yard[0], t[1] / yard[1], t[2] / yard[2]);
}

}  // namespace

int main() {
  retro_set_environment(environment);
  retro_set_video_refresh(video);
  retro_set_audio_sample_batch(batch);
  retro_set_input_poll(poll);
  retro_set_input_state(input);
  retro_init();
  if (!retro_load_game(nullptr)) return 1;

  std::vector<uint32_t> from(640 * 400, 0x123456), to(640 * 400);
  const auto yard = measure(
      [&] {
        std::memcpy(to.data(), from.data(), to.size() * 4);
        asm volatile("" : : "r"(to.data()) : "memory");
      },
      200);
  std::printf("yardstick memcpy of a frame (1 MB): min %.1f / median %.1f / max %.1f us\n", yard[0] / 1e3,
              yard[1] / 1e3, yard[2] / 1e3);

  frames(300);  // the prompt
  report("a frame at the prompt", measure([] { retro_run(); }, 200), yard);
  pad[RETRO_DEVICE_ID_JOYPAD_X] = 1;
  frames(3);
  pad[RETRO_DEVICE_ID_JOYPAD_X] = 0;
  report("a frame of a round", measure([] { retro_run(); }, 200), yard);
  // A minute of the round with the cursor running, then its state.
  for (int i = 0; i < 60; ++i) {
    pad[RETRO_DEVICE_ID_JOYPAD_RIGHT + (i % 2)] = 1;
    frames(20);
    pad[RETRO_DEVICE_ID_JOYPAD_RIGHT + (i % 2)] = 0;
    frames(40);
  }
  std::string state(retro_serialize_size(), '\0');
  if (state.empty() || !retro_serialize(state.data(), state.size())) return 1;
  std::printf("state a minute into the round: %zu bytes\n", state.size());
  report("loading that state", measure([&] { retro_unserialize(state.data(), state.size()); }, 5), yard);
  retro_unload_game();
  retro_deinit();
  return 0;
}
