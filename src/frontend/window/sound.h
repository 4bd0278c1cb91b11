// The bell: the PC-98's buzzer of about 2 kHz, as a short tone through SDL
// audio. Beeps queue one after another and never hold the game up.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace frontend::window {

inline constexpr int BELL_HZ = 2000;
inline constexpr int BELL_TONE_MS = 70;  // then a rest, so four beeps stay four
inline constexpr int BELL_GAP_MS = 50;
inline constexpr int BELL_QUEUE_MAX = 8;  // beeps waiting; more are dropped

// One beep (tone, then silence) as signed 16-bit mono samples at rate.
std::vector<int16_t> bell_samples(int rate);

class Bell {
 public:
  // Opens the audio device on a thread of its own; with none, one line on
  // standard error, and the game runs silent.
  void open_in_background();
  ~Bell() { close(); }
  // Closes the device (before SDL itself goes).
  void close();
  // Queues one beep, unless BELL_QUEUE_MAX are already waiting.
  void ring();
  // Beeps waiting to be heard (a fraction for the one playing); 0 silent.
  double queued_beeps();
  // Pauses the device once every queued beep was played: it stays paused
  // while no beep is queued.
  void settle();

 private:
  bool open(std::string* error);
  std::thread opener_;
  uint32_t device_ = 0;
  bool playing_ = false;  // unpaused by ring(), paused by settle()
  std::vector<int16_t> beep_;
};

}  // namespace frontend::window
