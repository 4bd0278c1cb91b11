/*
 * Turns front-end key events into PC-98 keys and console characters, and the bell's rings into
 * samples. A key goes first to the SDL scancode at the same place, then through the window's key
 * table. A typed character comes from the front-end's own character when that is printable,
 * otherwise from the window's control-character rule, which is given the same PC-98 key. The bell
 * stands apart: ring adds a beep and play uses the beeps up, with its position kept between calls.
 */
#include "frontend/libretro/core_input.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <string>

#include "frontend/bell_tone.h"
#include "frontend/libretro/libretro_api.h"
#include "frontend/window/keymap.h"

namespace frontend::libretro {

namespace {

struct Pair {
  unsigned retro;
  SDL_Scancode sc;
};

// Where each libretro key sits, as the scancode of the same place; the
// window's table then says which PC-98 key is there.
constexpr Pair PLACES[] = {
    {RETROK_UP, SDL_SCANCODE_UP},
    {RETROK_DOWN, SDL_SCANCODE_DOWN},
    {RETROK_LEFT, SDL_SCANCODE_LEFT},
    {RETROK_RIGHT, SDL_SCANCODE_RIGHT},
    {RETROK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD},
    {RETROK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {RETROK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {RETROK_KP_MINUS, SDL_SCANCODE_KP_MINUS},
    {RETROK_KP_PLUS, SDL_SCANCODE_KP_PLUS},
    {RETROK_KP_ENTER, SDL_SCANCODE_KP_ENTER},
    {RETROK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS},
    {RETROK_INSERT, SDL_SCANCODE_INSERT},
    {RETROK_BACKSPACE, SDL_SCANCODE_BACKSPACE},
    {RETROK_RETURN, SDL_SCANCODE_RETURN},
    {RETROK_SPACE, SDL_SCANCODE_SPACE},
    {RETROK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {RETROK_HOME, SDL_SCANCODE_HOME},
    {RETROK_END, SDL_SCANCODE_END},
    {RETROK_LSHIFT, SDL_SCANCODE_LSHIFT},
    {RETROK_RSHIFT, SDL_SCANCODE_RSHIFT},
    {RETROK_LCTRL, SDL_SCANCODE_LCTRL},
    {RETROK_RCTRL, SDL_SCANCODE_RCTRL},
    {RETROK_LALT, SDL_SCANCODE_LALT},
    {RETROK_RALT, SDL_SCANCODE_RALT},
    {RETROK_PAGEUP, SDL_SCANCODE_PAGEUP},
    {RETROK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN},
    {RETROK_DELETE, SDL_SCANCODE_DELETE},
    {RETROK_TAB, SDL_SCANCODE_TAB},
    {RETROK_MINUS, SDL_SCANCODE_MINUS},
    {RETROK_EQUALS, SDL_SCANCODE_EQUALS},
    {RETROK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET},
    {RETROK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET},
    {RETROK_SEMICOLON, SDL_SCANCODE_SEMICOLON},
    {RETROK_QUOTE, SDL_SCANCODE_APOSTROPHE},
    {RETROK_BACKSLASH, SDL_SCANCODE_BACKSLASH},
    {RETROK_COMMA, SDL_SCANCODE_COMMA},
    {RETROK_PERIOD, SDL_SCANCODE_PERIOD},
    {RETROK_SLASH, SDL_SCANCODE_SLASH},
    {RETROK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK},
    {RETROK_PAUSE, SDL_SCANCODE_PAUSE},
    {RETROK_PRINT, SDL_SCANCODE_PRINTSCREEN},
};

// The runs below need both numberings to be consecutive: RETROK_c is 99, so 99 - 97 = 2 gives
// SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
int scancode_of(unsigned k) {
  if (k >= RETROK_a && k <= RETROK_z) return SDL_SCANCODE_A + static_cast<int>(k - RETROK_a);
  if (k >= RETROK_1 && k <= RETROK_9) return SDL_SCANCODE_1 + static_cast<int>(k - RETROK_1);
  // SDL puts 0 after 9 while libretro puts it before 1, so one offset cannot serve all ten digits;
  // the keypad's 0 is apart for the same reason.
  if (k == RETROK_0) return SDL_SCANCODE_0;
  if (k >= RETROK_KP1 && k <= RETROK_KP9) return SDL_SCANCODE_KP_1 + static_cast<int>(k - RETROK_KP1);
  if (k == RETROK_KP0) return SDL_SCANCODE_KP_0;
  if (k >= RETROK_F1 && k <= RETROK_F10) return SDL_SCANCODE_F1 + static_cast<int>(k - RETROK_F1);
  for (const Pair& p : PLACES)
    if (p.retro == k) return p.sc;
  // Negative, because 0 and up are scancodes; F11, for one, ends here.
  return -1;
}

// The window's key symbol for the control characters it types (the
// libretro keys below 128 are those symbols already).
int symbol_of(unsigned k) {
  // Its value, 271, is past the range below and would otherwise give 0.
  if (k == RETROK_KP_ENTER) return SDLK_KP_ENTER;
  return k < 128 ? static_cast<int>(k) : 0;
}

// One to three bytes: U+3042 gives E3 81 82. From 0x10000 up no branch applies and the string
// stays empty.
std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

int pc98_key_of_retro(unsigned retro_key) {
  const int sc = scancode_of(retro_key);
  return sc < 0 ? -1 : window::pc98_key(sc);
}

int typed_of_retro(unsigned retro_key, uint32_t character, bool shift, bool ctrl) {
  // With Ctrl held the character is passed over, so that Ctrl+letter reaches control_char below.
  if (character >= 0x20 && character != 0x7F && !ctrl) {
    const std::vector<uint8_t> bytes = window::console_bytes(utf8_of(character));
    // A character with no console bytes falls through to the key itself.
    if (!bytes.empty()) return bytes[0];
  }
  return window::control_char(symbol_of(retro_key), pc98_key_of_retro(retro_key), shift, ctrl);
}

// Position is not id: entry 0 is A, whose id is 8, while id 0 is B.
const unsigned RETRO_PAD_IDS[PAD_BUTTONS] = {
    RETRO_DEVICE_ID_JOYPAD_A,     RETRO_DEVICE_ID_JOYPAD_B,      RETRO_DEVICE_ID_JOYPAD_X,
    RETRO_DEVICE_ID_JOYPAD_Y,     RETRO_DEVICE_ID_JOYPAD_START,  RETRO_DEVICE_ID_JOYPAD_SELECT,
    RETRO_DEVICE_ID_JOYPAD_UP,    RETRO_DEVICE_ID_JOYPAD_DOWN,   RETRO_DEVICE_ID_JOYPAD_LEFT,
    RETRO_DEVICE_ID_JOYPAD_RIGHT,
};

PadMapping retro_pad_mapping() {
  PadMapping m;
  m.y = machine::key::HELP;
  return m;
}

BellVoice::BellVoice(int rate) : beep_(bell_samples(rate)) {}

void BellVoice::ring() {
  // The beep now sounding counts towards the limit, as queued_ drops only at its end.
  if (queued_ < BELL_QUEUE_MAX) ++queued_;
}

// A beep may span calls: with 1000 samples, one ring and n = 600, the second call gives the last
// 400 and then 200 zeros.
void BellVoice::play(int16_t* out, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (queued_ == 0) {
      out[i] = 0;
      continue;
    }
    out[i] = beep_[at_];
    // Going back to 0 here lets the next queued beep follow without a gap.
    if (++at_ == beep_.size()) {
      at_ = 0;
      --queued_;
    }
  }
}

}  // namespace frontend::libretro
