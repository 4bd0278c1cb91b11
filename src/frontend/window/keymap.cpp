/*
 * Translates host keys and text into what the PC-98 side expects, and keeps track of which keys
 * are held. pc98_key gives the code for a scancode, control_char and console_bytes give the
 * characters typed, and HeldKeys stands between key events and a KeyTarget. After an early up,
 * HeldKeys needs settle to be called once next_due has passed, or the key stays down. Its calls
 * must share one clock that does not run backwards, as times are subtracted unsigned.
 */
#include "frontend/window/keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>

namespace frontend::window {

namespace key = machine::key;

namespace {

struct Pair {
  SDL_Scancode sc;
  int code;
};

// The PC-98 keyboard is laid out like a JIS one: @ [ right of P, ; : ]
// right of L, _ right of the slash. Keys named in docs/playing.md's table first.
constexpr Pair MAP[] = {
    {SDL_SCANCODE_UP, key::UP},
    {SDL_SCANCODE_DOWN, key::DOWN},
    {SDL_SCANCODE_LEFT, key::LEFT},
    {SDL_SCANCODE_RIGHT, key::RIGHT},
    {SDL_SCANCODE_KP_1, key::KP1},
    {SDL_SCANCODE_KP_2, key::KP2},
    {SDL_SCANCODE_KP_3, key::KP3},
    {SDL_SCANCODE_KP_4, key::KP4},
    {SDL_SCANCODE_KP_5, key::KP5},
    {SDL_SCANCODE_KP_6, key::KP6},
    {SDL_SCANCODE_KP_7, key::KP7},
    {SDL_SCANCODE_KP_8, key::KP8},
    {SDL_SCANCODE_KP_9, key::KP9},
    {SDL_SCANCODE_KP_0, key::KP0},
    {SDL_SCANCODE_INSERT, key::KP0},     // keyboards without a keypad
    {SDL_SCANCODE_BACKSPACE, key::KP0},  // the same, within reach
    {SDL_SCANCODE_RETURN, key::RETURN},
    {SDL_SCANCODE_KP_ENTER, key::RETURN},
    {SDL_SCANCODE_RETURN2, key::RETURN},
    {SDL_SCANCODE_SPACE, key::SPACE},
    {SDL_SCANCODE_ESCAPE, key::ESC},
    {SDL_SCANCODE_HOME, key::HOME},
    {SDL_SCANCODE_END, key::HELP},
    {SDL_SCANCODE_F1, key::HELP},
    {SDL_SCANCODE_LSHIFT, key::SHIFT},
    {SDL_SCANCODE_RSHIFT, key::SHIFT},
    {SDL_SCANCODE_LCTRL, key::CTRL},
    {SDL_SCANCODE_RCTRL, key::CTRL},
    {SDL_SCANCODE_PAGEDOWN, key::ROLL_UP},
    {SDL_SCANCODE_PAGEUP, key::ROLL_DOWN},
    // The rest of the machine's keys.
    {SDL_SCANCODE_DELETE, key::DEL},
    {SDL_SCANCODE_TAB, key::TAB},
    {SDL_SCANCODE_MINUS, 0x0B},
    {SDL_SCANCODE_EQUALS, 0x0C},            // ^
    {SDL_SCANCODE_INTERNATIONAL3, 0x0D},    // yen
    {SDL_SCANCODE_LEFTBRACKET, key::AT},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},      // [
    {SDL_SCANCODE_SEMICOLON, 0x26},
    {SDL_SCANCODE_APOSTROPHE, 0x27},        // :
    {SDL_SCANCODE_BACKSLASH, 0x28},         // ]
    {SDL_SCANCODE_NONUSHASH, 0x28},
    {SDL_SCANCODE_COMMA, 0x30},
    {SDL_SCANCODE_PERIOD, 0x31},
    {SDL_SCANCODE_SLASH, 0x32},
    {SDL_SCANCODE_INTERNATIONAL1, 0x33},    // _ (ro)
    {SDL_SCANCODE_KP_MINUS, key::KP_MINUS},
    {SDL_SCANCODE_KP_DIVIDE, key::KP_SLASH},
    {SDL_SCANCODE_KP_MULTIPLY, key::KP_STAR},
    {SDL_SCANCODE_KP_PLUS, key::KP_PLUS},
    {SDL_SCANCODE_KP_EQUALS, key::KP_EQUAL},
    {SDL_SCANCODE_KP_COMMA, key::KP_COMMA},
    {SDL_SCANCODE_KP_PERIOD, key::KP_DOT},
    {SDL_SCANCODE_INTERNATIONAL4, key::XFER},   // henkan
    {SDL_SCANCODE_INTERNATIONAL5, key::NFER},   // muhenkan
    {SDL_SCANCODE_INTERNATIONAL2, key::KANA},
    {SDL_SCANCODE_CAPSLOCK, key::CAPS},
    {SDL_SCANCODE_LALT, key::GRPH},
    {SDL_SCANCODE_RALT, key::GRPH},
    {SDL_SCANCODE_PAUSE, key::STOP},
    {SDL_SCANCODE_PRINTSCREEN, key::COPY},
};

// In SDL's scancode order, where 0 comes after 9: SDL_SCANCODE_0 lies 9 past SDL_SCANCODE_1 and
// picks the last character.
constexpr const char* ROW_DIGITS = "1234567890";

}  // namespace

int pc98_key(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return key::letter_or_digit(static_cast<char>('A' + (scancode - SDL_SCANCODE_A)));
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
    return key::letter_or_digit(ROW_DIGITS[scancode - SDL_SCANCODE_1]);
  // F2..F10 are the machine's f·2..f·10 (F1 is HELP).
  if (scancode >= SDL_SCANCODE_F2 && scancode <= SDL_SCANCODE_F10) return key::F1 + (scancode - SDL_SCANCODE_F1);
  // Letters, digits and F2 to F10 were answered above, so the table need not list them. Several
  // scancodes may share a code, but a scancode listed twice would only ever match its first entry.
  for (const Pair& p : MAP)
    if (p.sc == scancode) return p.code;
  return -1;
}

// The named keys are checked first, so Ctrl does not alter them. For letters, Ctrl+C has sym 0x63,
// and 0x63 & 0x1F gives 03h.
int control_char(int sym, int pc98, bool shift, bool ctrl) {
  switch (sym) {
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return 0x0D;
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_DELETE: return 0x7F;
    default: break;
  }
  // Ctrl+letter by the layout's letter, as the person means it.
  if (ctrl && sym >= 'a' && sym <= 'z') return sym & 0x1F;
  // The cursor keys and HOME/CLR type the console's codes for them.
  switch (pc98) {
    case key::UP:
    case key::DOWN:
    case key::LEFT:
    case key::RIGHT:
    case key::HOME: return key::typed_char(pc98, shift, false);
    default: return -1;
  }
}

std::vector<uint8_t> console_bytes(const std::string& utf8) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte's high bits give the length: 0xEF >> 4 is 14, so three bytes. Bytes that fit
    // no pattern count as length 1.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > utf8.size()) break;  // a cut-off sequence
    // Strips the length bits from the lead byte: for three bytes 0x7F >> 3 leaves 0x0F. EF BD B1
    // thus becomes 0xF, then 0x3D and 0x31 shifted in, which is U+FF71.
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // After a broken sequence only the lead byte is skipped, so E3 41 42 still yields A and B.
    i += ok ? len : 1;
    if (!ok) continue;
    if (cp >= 0x20 && cp < 0x7F) {
      out.push_back(static_cast<uint8_t>(cp));
    } else if (cp == 0xA5) {
      out.push_back(0x5C);
    } else if (cp >= 0xFF61 && cp <= 0xFF9F) {
      // U+FF71 lies 0x10 past U+FF61 and becomes B1h.
      out.push_back(static_cast<uint8_t>(cp - 0xFF61 + 0xA1));
    }
  }
  return out;
}

int HeldKeys::down(KeyTarget& m, int scancode, int code, uint64_t now_us) {
  if (code < 0) return -1;
  for (Held& h : held_)
    if (h.scancode == scancode) {
      // since_us keeps the first press's time, so the minimum hold is not started afresh.
      h.released = false;  // key repeat, or pressed again within a kept tap
      return -1;
    }
  // Asked before the push, or the new entry would find itself.
  bool was = std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.code == code; });
  held_.push_back({scancode, code, now_us, false});
  m.key_down(code);
  return was ? -1 : code;
}

// Removes entry i, then sends key_up only if no other entry has the same code. With both Shifts
// held, letting go of one returns -1 and the machine's SHIFT stays down.
int HeldKeys::drop(KeyTarget& m, size_t i) {
  int code = held_[i].code;
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
  if (std::any_of(held_.begin(), held_.end(), [&](const Held& h) { return h.code == code; })) return -1;
  m.key_up(code);
  return code;
}

int HeldKeys::up(KeyTarget& m, int scancode, uint64_t now_us) {
  for (size_t i = 0; i < held_.size(); ++i) {
    // down stores a scancode once at most, so the first match is the only one. An up without an
    // entry, such as one after release_all, does nothing.
    if (held_[i].scancode != scancode) continue;
    // Pressed at 1,000,000 and let go at 1,010,000, the key has been held 10,000 us: it is only
    // marked, and settle drops it from 1,030,000 on.
    if (now_us - held_[i].since_us < MIN_HOLD_US) {
      held_[i].released = true;
      return -1;
    }
    return drop(m, i);
  }
  return -1;
}

std::vector<int> HeldKeys::settle(KeyTarget& m, uint64_t now_us) {
  std::vector<int> gone;
  // i moves on only when nothing was dropped, because an erase shifts the next entry into place i.
  for (size_t i = 0; i < held_.size();) {
    if (held_[i].released && now_us - held_[i].since_us >= MIN_HOLD_US) {
      int code = drop(m, i);
      if (code >= 0) gone.push_back(code);
    } else {
      ++i;
    }
  }
  return gone;
}

uint64_t HeldKeys::next_due() const {
  uint64_t due = UINT64_MAX;
  for (const Held& h : held_)
    if (h.released) due = std::min(due, h.since_us + MIN_HOLD_US);
  return due;
}

void HeldKeys::release_all(KeyTarget& m) {
  // Kept taps go as well, without serving out their minimum hold.
  held_.clear();
  m.release_all_keys();
}

}  // namespace frontend::window
