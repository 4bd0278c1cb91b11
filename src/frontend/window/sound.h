// The bell: the PC-98's buzzer of about 2 kHz, as a short tone through SDL
// audio. Beeps queue one after another and never hold the game up.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/bell_tone.h"

namespace frontend::window {

using frontend::bell_samples;
using frontend::BELL_GAP_MS;
using frontend::BELL_HZ;
using frontend::BELL_QUEUE_MAX;
using frontend::BELL_TONE_MS;

class Bell {
 public:
  // Opens the audio device on a thread of its own; with none, one line on
  // standard error, and the game runs silent.
  void open_in_background();
  // No device yet: the first beep opens it (in the background, as above).
  void open_on_first_beep() { let_go_ = true; }
  ~Bell() { close(); }
  // Closes the device (before SDL itself goes).
  void close();
  // Queues one beep, unless BELL_QUEUE_MAX are already waiting; while the
  // device is being opened, the beep is queued when it is ready.
  void ring();
  // Beeps waiting to be heard (a fraction for the one playing); 0 silent.
  double queued_beeps();
  // Loudness 0..100, set before the device opens; a muted bell rings nothing.
  void set_volume(int volume) { volume_ = volume; }
  bool muted = false;
  // Pauses the device once every queued beep was played; after IDLE_US of
  // silence (or at once, while the game waits on a person) lets it go: SDL
  // feeds even a paused device from a thread of its own, about a hundred
  // times a second. The next beep opens it again in the background.
  static constexpr uint64_t IDLE_US = 2'000'000;
  void settle(uint64_t now_us, bool waiting_on_person);

 private:
  bool open(std::string* error);
  void queue_beeps(int n);
  std::thread opener_;
  std::mutex opening_;   // guards pending_ and opened_
  int pending_ = 0;      // beeps rung while the device was being opened
  bool opened_ = true;   // the opener has finished (or never ran)
  uint32_t device_ = 0;  // written by the opener before opened_
  std::atomic<bool> playing_{false};
  bool let_go_ = false;  // closed while idle; the next beep opens it again
  bool opened_once_ = false;  // a device was found once: let-go is worth it
  uint64_t silent_since_us_ = 0;
  std::vector<int16_t> beep_;
  int volume_ = 100;
};

}  // namespace frontend::window
