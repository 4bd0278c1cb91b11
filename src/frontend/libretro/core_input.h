// What the libretro core hears and plays that is plain logic: the
// front-end's keys as the window's key table reads them (by position), the
// RetroPad as the shared controller mapping reads it, and the bell as
// samples. Tested natively; core.cpp puts them to work.
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/pad_keys.h"

namespace frontend::libretro {

// The PC-98 key of a libretro key (RETROK_*), by its place on the
// keyboard; -1 for keys the machine does not have.
int pc98_key_of_retro(unsigned retro_key);

// The character a key event types on the console, -1 none: the printable
// character the front-end gave, else the control character of the key
// (ESC, RETURN, the cursor keys' codes, Ctrl+letter).
int typed_of_retro(unsigned retro_key, uint32_t character, bool shift, bool ctrl);

// The RetroPad's buttons the core reads, in PadButton order, as
// RETRO_DEVICE_ID_JOYPAD_* ids.
extern const unsigned RETRO_PAD_IDS[PAD_BUTTONS];

// The controllers' mapping in the core: the window's, with Y as HELP too.
PadMapping retro_pad_mapping();

// The bell's beeps, queued, as audio frames of a fixed rate: each call
// gives the next n samples (silence when no beep is due).
class BellVoice {
 public:
  explicit BellVoice(int rate);
  // One beep more, unless BELL_QUEUE_MAX are already waiting.
  void ring();
  // The next n mono samples into out.
  void play(int16_t* out, size_t n);
  // Beeps waiting or sounding.
  int queued() const { return queued_; }
  void clear() {
    queued_ = 0;
    at_ = 0;
  }

 private:
  std::vector<int16_t> beep_;
  int queued_ = 0;
  size_t at_ = 0;  // within the beep sounding
};

}  // namespace frontend::libretro
