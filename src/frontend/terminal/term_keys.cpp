#include "frontend/terminal/term_keys.h"

#include <array>
#include <cctype>

namespace frontend::term {

namespace k = machine::key;

namespace {

constexpr size_t MAX_SEQUENCE = 256;
constexpr int KEYPAD_DIGIT[10] = {k::KP0, k::KP1, k::KP2, k::KP3, k::KP4, k::KP5, k::KP6, k::KP7, k::KP8, k::KP9};

struct CharKey {
  int key = -1;
  bool shift = false;
};

// Which PC-98 key types each printable ASCII character.
const std::array<CharKey, 128>& char_keys() {
  static const auto table = [] {
    std::array<CharKey, 128> t{};
    for (int shift = 0; shift < 2; ++shift)
      for (int code = 0; code <= k::SPACE; ++code) {
        const int c = k::typed_char(code, shift != 0, false);
        if (c >= 0x20 && c < 0x7F && t[c].key < 0) t[c] = CharKey{code, shift != 0};
      }
    return t;
  }();
  return table;
}

// Final byte of CSI 1;m X or SS3 X: the key it names.
int final_key(char f, bool ss3) {
  switch (f) {
    case 'A': return k::UP;
    case 'B': return k::DOWN;
    case 'C': return k::RIGHT;
    case 'D': return k::LEFT;
    case 'H': return k::HOME;
    case 'F': return k::HELP;  // End
    case 'P': return k::HELP;  // F1
    case 'E': return k::KP5;   // keypad 5 without Num Lock
    default: break;
  }
  if (!ss3) return -1;
  // Application keypad.
  if (f >= 'p' && f <= 'y') {
    return KEYPAD_DIGIT[f - 'p'];
  }
  switch (f) {
    case 'M': return k::RETURN;
    case 'j': return k::KP_STAR;
    case 'k': return k::KP_PLUS;
    case 'l': return k::KP_COMMA;
    case 'm': return k::KP_MINUS;
    case 'n': return k::KP_DOT;
    case 'o': return k::KP_SLASH;
    case 'X': return k::KP_EQUAL;
    default: return -1;
  }
}

// CSI n ~ keys.
int tilde_key(int n) {
  switch (n) {
    case 1: case 7: return k::HOME;
    case 2: return k::KP0;  // Insert
    case 3: return k::DEL;
    case 4: case 8: return k::HELP;  // End
    case 5: return k::ROLL_DOWN;     // PgUp
    case 6: return k::ROLL_UP;       // PgDn
    case 11: return k::HELP;         // F1
    default: return -1;
  }
}

struct Params {
  char prefix = 0;  // '?', '>', '<', '=' or 0
  std::vector<std::vector<int>> fields;
  int get(size_t i, size_t j, int fallback) const {
    if (i >= fields.size() || j >= fields[i].size() || fields[i][j] < 0) return fallback;
    return fields[i][j];
  }
};

Params split_params(const std::string& s) {
  Params p;
  size_t i = 0;
  if (i < s.size() && (s[i] == '?' || s[i] == '>' || s[i] == '<' || s[i] == '=')) p.prefix = s[i++];
  p.fields.emplace_back();
  p.fields.back().push_back(-1);
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == ';') {
      p.fields.emplace_back();
      p.fields.back().push_back(-1);
    } else if (c == ':') {
      p.fields.back().push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& v = p.fields.back().back();
      if (v < 0) v = 0;
      if (v < 10'000'000) v = v * 10 + (c - '0');
    }
  }
  return p;
}

// Modifiers and event type from field 1 of a key report ("mods:event").
void apply_modifiers(const Params& p, KeyEvent& ev) {
  const int mods = p.get(1, 0, 1) - 1;
  ev.shift = (mods & 1) != 0;
  ev.ctrl = (mods & 4) != 0;
  const int event = p.get(1, 1, 1);
  ev.kind = event == 2 ? KeyEvent::REPEAT : event == 3 ? KeyEvent::RELEASE : KeyEvent::PRESS;
}

// The character a key types, unless the report carried its own text.
void typed(KeyEvent& ev) {
  if (ev.kind == KeyEvent::RELEASE || ev.ch >= 0 || ev.key < 0) return;
  ev.ch = k::typed_char(ev.key, ev.shift, ev.ctrl);
}

// A CSI sequence: body is what stands between "ESC [" and the final byte.
bool csi_event(const std::string& body, char final, KeyEvent& ev) {
  const Params p = split_params(body);
  if (p.prefix == '?') {
    if (final == 'u') {
      ev.kind = KeyEvent::KITTY_FLAGS;
      ev.a = p.get(0, 0, 0);
      return true;
    }
    if (final == 'c') {
      ev.kind = KeyEvent::ATTRIBUTES;
      return true;
    }
    return false;
  }
  if (p.prefix != 0) return false;
  if (final == 'O' && body.empty()) {
    ev.kind = KeyEvent::FOCUS_OUT;
    return true;
  }
  if (final == 'I' && body.empty()) return false;  // focus back: nothing to do
  if (final == 'R') {
    ev.kind = KeyEvent::CURSOR;
    ev.a = p.get(0, 0, 1);
    ev.b = p.get(1, 0, 1);
    return true;
  }
  ev.kitty = p.fields.size() > 1 && p.fields[1].size() > 1;  // an event type is there
  if (final == 'u') {
    const int code = p.get(0, 0, 0);
    apply_modifiers(p, ev);
    ev.kitty = true;
    // The terminal's own Ctrl+C, Ctrl+\ and Ctrl+Z, which come as keys here.
    if ((code == 'c' || code == '\\' || code == 'z') && ev.ctrl) {
      if (ev.kind == KeyEvent::RELEASE) return false;
      ev.kind = code == 'z' ? KeyEvent::SUSPEND : KeyEvent::BREAK;
      return true;
    }
    ev.key = kitty_key(code);
    if ((code == 127 || code == 8) && ev.kind != KeyEvent::RELEASE) ev.ch = 0x08;
    if (p.fields.size() > 2 && ev.kind != KeyEvent::RELEASE) {
      const int text = p.get(2, 0, -1);
      if (text > 0 && text < 0x80) ev.ch = text;
    }
    typed(ev);
    return ev.key >= 0 || ev.ch >= 0;
  }
  if (final == '~') {
    ev.key = tilde_key(p.get(0, 0, 0));
  } else {
    ev.key = final_key(final, false);
  }
  if (ev.key < 0) return false;
  apply_modifiers(p, ev);
  typed(ev);
  return true;
}

// One byte outside any sequence.
bool byte_event(uint8_t c, KeyEvent& ev) {
  ev.kind = KeyEvent::PRESS;
  switch (c) {
    // With the terminal's signals off, Ctrl+C and Ctrl+\ are breaks and
    // Ctrl+Z the stop they would have sent.
    case 0x03:
    case 0x1C:
      ev.kind = KeyEvent::BREAK;
      return true;
    case 0x1A:
      ev.kind = KeyEvent::SUSPEND;
      return true;
    case 0x0D:
    case 0x0A:
      ev.key = k::RETURN;
      break;
    case 0x09:
      ev.key = k::TAB;
      break;
    case 0x08:
    case 0x7F:
      ev.key = k::KP0;  // Backspace, for keyboards without a keypad
      ev.ch = 0x08;
      break;
    case 0x1B:
      ev.key = k::ESC;
      break;
    default:
      if (c < 0x20) {  // Ctrl + letter
        ev.key = k::letter_or_digit(static_cast<char>(c + 0x40));
        ev.ctrl = true;
        ev.ch = c;
        return ev.key >= 0;
      }
      if (c >= 0x80) return false;
      ev.ch = c;
      if (c >= '0' && c <= '9') {
        // A plain terminal sends the same digit for the keypad and the top
        // row; the game moves by the keypad and never reads the top row.
        ev.key = KEYPAD_DIGIT[c - '0'];
        return true;
      }
      key_of_char(c, &ev.key, &ev.shift);
      return true;
  }
  typed(ev);
  return true;
}

}  // namespace

bool key_of_char(int c, int* key, bool* shift) {
  if (c < 0 || c >= 0x80 || char_keys()[c].key < 0) return false;
  *key = char_keys()[c].key;
  *shift = char_keys()[c].shift;
  return true;
}

int kitty_key(int code) {
  switch (code) {
    case 27: return k::ESC;
    case 13: return k::RETURN;
    case 9: return k::TAB;
    case 8:
    case 127: return k::KP0;  // Backspace
    case 57414: return k::RETURN;  // keypad Enter
    case 57409: return k::KP_DOT;
    case 57410: return k::KP_SLASH;
    case 57411: return k::KP_STAR;
    case 57412: return k::KP_MINUS;
    case 57413: return k::KP_PLUS;
    case 57415: return k::KP_EQUAL;
    case 57416: return k::KP_COMMA;
    // The keypad without Num Lock is still the keypad.
    case 57417: return k::KP4;
    case 57418: return k::KP6;
    case 57419: return k::KP8;
    case 57420: return k::KP2;
    case 57421: return k::KP9;
    case 57422: return k::KP3;
    case 57423: return k::KP7;
    case 57424: return k::KP1;
    case 57425: return k::KP0;
    case 57426: return k::KP_DOT;
    case 57427: return k::KP5;
    case 57441:
    case 57447: return k::SHIFT;
    case 57442:
    case 57448: return k::CTRL;
    case 57364: return k::HELP;  // F1 as a private code
    default: break;
  }
  if (code >= 57399 && code <= 57408) {
    return KEYPAD_DIGIT[code - 57399];
  }
  if (code >= 'a' && code <= 'z') return k::letter_or_digit(static_cast<char>(code - 'a' + 'A'));
  int key;
  bool shift;
  if (code >= 0x20 && code < 0x7F && key_of_char(code, &key, &shift)) return key;
  return -1;
}

void InputDecoder::feed(const char* bytes, size_t n, int64_t now_ms) {
  if (n == 0) return;
  // An unfinished sequence waits from the arrival of its latest bytes.
  since_ms_ = now_ms;
  buf_.append(bytes, n);
}

bool InputDecoder::next(int64_t now_ms, KeyEvent& ev) {
  while (!buf_.empty()) {
    const bool timed_out = now_ms - since_ms_ >= ESC_WAIT_MS;
    ev = KeyEvent{};
    bool have = false;
    const size_t used = parse(ev, &have, timed_out);
    if (used == 0) return false;  // wait for the rest
    buf_.erase(0, used);
    if (have) return true;
  }
  return false;
}

size_t InputDecoder::parse(KeyEvent& ev, bool* have, bool timed_out) {
  const uint8_t c = static_cast<uint8_t>(buf_[0]);
  if (c >= 0x80) {
    // A UTF-8 character: no PC-98 key types it.
    size_t n = 1;
    while (n < buf_.size() && n < 4 && (static_cast<uint8_t>(buf_[n]) & 0xC0) == 0x80) ++n;
    return n;
  }
  if (c != 0x1B) {
    *have = byte_event(c, ev);
    return 1;
  }
  auto lone_esc = [&]() -> size_t {
    *have = byte_event(0x1B, ev);
    return 1;
  };
  if (buf_.size() < 2) return timed_out ? lone_esc() : 0;
  const char second = buf_[1];
  if (second == '[') {
    size_t i = 2;
    while (i < buf_.size() && static_cast<uint8_t>(buf_[i]) >= 0x20 && static_cast<uint8_t>(buf_[i]) <= 0x3F) ++i;
    if (i >= buf_.size()) {
      if (timed_out || i > MAX_SEQUENCE) return lone_esc();
      return 0;
    }
    const uint8_t f = static_cast<uint8_t>(buf_[i]);
    if (f < 0x40 || f > 0x7E) return i;  // broken off: the byte that broke it counts on its own
    *have = csi_event(buf_.substr(2, i - 2), static_cast<char>(f), ev);
    return i + 1;
  }
  if (second == 'O') {
    if (buf_.size() < 3) return timed_out ? lone_esc() : 0;
    ev.key = final_key(buf_[2], true);
    *have = ev.key >= 0;
    typed(ev);
    return 3;
  }
  if (second == 'P') {
    // A device control string: the answer to DECRQSS, up to ST.
    const size_t end = buf_.find("\x1b\\", 2);
    if (end == std::string::npos) {
      if (timed_out || buf_.size() > MAX_SEQUENCE) return lone_esc();
      return 0;
    }
    ev.kind = KeyEvent::STATUS;
    ev.text = buf_.substr(2, end - 2);
    *have = true;
    return end + 2;
  }
  // ESC ESC, or Alt + a key: the ESC stands alone.
  return lone_esc();
}

void KeyHolds::press(machine::Machine& m, int key, int64_t now_ms) {
  if (key < 0 || key > 0x7F) return;
  Hold& h = holds_[key];
  const int64_t gap = now_ms - h.last;
  if (gap < REPEAT_GAP_MS) {
    // An auto-repeat: learn its interval, and hold on until just after the
    // next one is due.
    if (gap >= 5) {
      interval_ms_ = (3 * interval_ms_ + gap) / 4;
      if (interval_ms_ < 10) interval_ms_ = 10;
    }
    h.until = now_ms + interval_ms_ + REPEAT_SLACK_MS;
  } else {
    h.until = now_ms + TAP_MS;
  }
  h.last = now_ms;
  h.reads_left = MIN_READS;
  if (!h.down) {
    ++held_;
    m.key_down(key);
  }
  h.down = true;
}

void KeyHolds::expire_held(machine::Machine& m, int64_t now_ms) {
  for (int key = 0; key < 128 && held_ > 0; ++key) {
    Hold& h = holds_[key];
    if (!h.down) continue;
    if (h.reads_left > 0) --h.reads_left;
    if (now_ms >= h.until && h.reads_left == 0) {
      h.down = false;
      --held_;
      m.key_up(key);
    }
  }
}

void KeyHolds::release_all(machine::Machine& m) {
  for (int key = 0; key < 128; ++key) {
    if (holds_[key].down) m.key_up(key);
    holds_[key] = Hold{};
  }
  held_ = 0;
}

}  // namespace frontend::term
