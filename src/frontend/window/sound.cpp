#include "frontend/window/sound.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>

#include "machine/plain_text.h"

namespace frontend::window {

namespace {

// ALSA writes its own complaints to standard error when there is no sound
// card; one line of ours says it instead.
extern "C" void alsa_quiet(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa() {
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (lib == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler"))) set(alsa_quiet);
  // Left loaded: SDL's ALSA driver uses the same library.
}

}  // namespace

void Bell::open_in_background() {
  {
    std::lock_guard<std::mutex> lock(opening_);
    opened_ = false;
  }
  const bool quiet = opened_once_;  // a device that was there once: no second complaint
  opener_ = std::thread([this, quiet] {
    std::string why;
    const bool ok = open(&why);
    if (!ok && !quiet) machine::say("no sound (" + why + "); the game runs silent");
    std::lock_guard<std::mutex> lock(opening_);
    if (ok) queue_beeps(pending_);
    pending_ = 0;
    opened_ = true;
    SDL_TLSCleanup();  // SDL's error text of this thread, which SDL did not start
  });
}

bool Bell::open(std::string* error) {
  quiet_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  beep_ = bell_samples(have.freq, volume_);
  return true;  // paused until the first beep
}

void Bell::close() {
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) {
    opened_once_ = true;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
  }
  playing_ = false;
}

void Bell::queue_beeps(int n) {
  const Uint32 one = static_cast<Uint32>(beep_.size() * sizeof(int16_t));
  for (int i = 0; i < n; ++i) {
    if (SDL_GetQueuedAudioSize(device_) >= one * BELL_QUEUE_MAX) break;
    SDL_QueueAudio(device_, beep_.data(), one);
    if (!playing_) SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
  }
}

void Bell::ring() {
  if (muted) return;
  if (let_go_) {
    let_go_ = false;
    open_in_background();
  }
  {
    std::lock_guard<std::mutex> lock(opening_);
    if (!opened_) {
      ++pending_;
      return;
    }
  }
  if (opener_.joinable()) opener_.join();
  if (device_ != 0) queue_beeps(1);
}

double Bell::queued_beeps() {
  if (opener_.joinable()) opener_.join();
  if (device_ == 0 || beep_.empty()) return 0;
  return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / static_cast<double>(beep_.size() * sizeof(int16_t));
}

void Bell::settle(uint64_t now_us, bool waiting_on_person) {
  if (playing_) {
    if (SDL_GetQueuedAudioSize(device_) != 0) return;
    SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
    silent_since_us_ = now_us;
  }
  if (let_go_ || (!waiting_on_person && now_us - silent_since_us_ < IDLE_US)) return;
  {
    std::lock_guard<std::mutex> lock(opening_);
    if (!opened_) return;  // still opening: never wait on it here
  }
  if (opener_.joinable()) opener_.join();
  if (device_ == 0) return;  // no device: nothing to let go
  close();
  let_go_ = true;
}

}  // namespace frontend::window
