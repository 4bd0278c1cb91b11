// The DOS console driver of our PC-98: the byte stream of DOS function 09h
// and of formatted output, written into text memory at the cursor.
#include <cstring>
#include <vector>

#include "machine/machine.h"
#include "machine/textcodes.h"

namespace machine {

namespace {
constexpr int ESC_NONE = 0;
constexpr int ESC_SEEN = 1;  // ESC read, waiting for '['
constexpr int ESC_CSI = 2;   // ESC [ read, collecting parameters
constexpr size_t ESC_PARAMS_MAX = ConsoleState::ESC_PARAMS_MAX;

// The JIS code of a Shift-JIS pair the console shows, or 0 when the pair is
// none.
uint16_t jis_of_pair(uint8_t lead, uint8_t trail) {
  if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return 0;
  const uint16_t jis = sjis_to_jis(lead, trail);
  const uint8_t j1 = static_cast<uint8_t>(jis >> 8), j2 = static_cast<uint8_t>(jis & 0xFF);
  return j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E ? jis : 0;
}

// ANSI colour order (30..37) to the PC-98 colour bits G R B.
constexpr uint8_t ANSI_TO_PC98[8] = {0, 2, 4, 6, 1, 3, 5, 7};

// The attribute a with one number of an "m" sequence applied.
uint8_t with_attribute(uint8_t a, int v) {
  if (v == 0) return ATTR_DEFAULT;
  if (v == 2) return static_cast<uint8_t>(a | ATTR_VLINE);
  if (v == 4) return static_cast<uint8_t>(a | ATTR_UNDERLINE);
  if (v == 5) return static_cast<uint8_t>(a | ATTR_BLINK);
  if (v == 7) return static_cast<uint8_t>(a | ATTR_REVERSE);
  if (v == 8) return static_cast<uint8_t>(a & ~ATTR_VISIBLE);
  if (v >= 30 && v <= 37) return static_cast<uint8_t>((a & 0x1F) | (ANSI_TO_PC98[v - 30] << 5));
  if (v >= 40 && v <= 47) return static_cast<uint8_t>((a & 0x1F) | (ANSI_TO_PC98[v - 40] << 5) | ATTR_REVERSE);
  return a;
}

// A sequence's numbers, at least one; kept in place, since the game sends
// a sequence for nearly every colour change.
struct Params {
  static constexpr size_t MAX = ESC_PARAMS_MAX + 1;  // one more than its ';' at most
  int v[MAX];
  size_t n = 0;
  const int* begin() const { return v; }
  const int* end() const { return v + n; }
  size_t size() const { return n; }
  int operator[](size_t i) const { return v[i]; }
};

Params split_params(const char* s, size_t len) {
  Params out;
  int v = 0;
  bool any = false;
  for (size_t i = 0; i < len && out.n + 1 < Params::MAX; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      if (v < 10000) v = v * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.v[out.n++] = any ? v : 0;
      v = 0;
      any = false;
    }
  }
  out.v[out.n++] = any ? v : 0;
  return out;
}
}  // namespace

void Machine::console_locate(int x, int y) {
  // The console keeps its cursor on the screen whatever it is told.
  con.x = x < 0 ? 0 : (x >= TEXT_COLS ? TEXT_COLS - 1 : x);
  con.y = y < 0 ? 0 : (y >= TEXT_ROWS ? TEXT_ROWS - 1 : y);
  con.wrap_pending = false;
}

void Machine::console_write(const char* bytes, size_t n) {
  if (n == 0) return;
  touch_console_text();
  // The game's texts are mostly plain characters and whole sequences: those
  // go straight in; the rest, and whatever a write leaves open, byte by byte.
  for (size_t i = 0; i < n;) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (con.esc_state == ESC_NONE && con.sjis_lead == 0) {
      if (c >= 0x20 && c < 0x7F) {
        put_halfwidth(c);
        ++i;
        continue;
      }
      if (sjis_lead(c) && i + 1 < n) {
        if (const uint16_t jis = jis_of_pair(c, static_cast<uint8_t>(bytes[i + 1]))) {
          put_fullwidth(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis & 0xFF));
          i += 2;
          continue;
        }
      }
      if (c == 0x1B && i + 1 < n && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < n && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end < n) {
          const size_t len = end - (i + 2);
          con.esc_len = len < ESC_PARAMS_MAX ? len : ESC_PARAMS_MAX;
          std::memcpy(con.esc_params, bytes + i + 2, con.esc_len);
          run_escape(static_cast<uint8_t>(bytes[end]));
          i = end + 1;
          continue;
        }
      }
    }
    put_byte(c);
    ++i;
  }
}

void Machine::scroll_up() {
  int bottom = con.function_keys_shown ? TEXT_ROWS - 2 : TEXT_ROWS - 1;
  std::memmove(text_code, text_code + 160, static_cast<size_t>(bottom) * 160);
  std::memmove(text_attr, text_attr + 160, static_cast<size_t>(bottom) * 160);
  mark_text_rows(0, bottom);
  for (int x = 0; x < TEXT_COLS; ++x) {
    int o = cell_offset(x, bottom);
    text_code[o] = ' ';
    text_code[o + 1] = 0;
    text_attr[o] = ATTR_DEFAULT;
  }
}

void Machine::advance_row() {
  int bottom = con.function_keys_shown ? TEXT_ROWS - 2 : TEXT_ROWS - 1;
  if (con.y >= bottom) {
    scroll_up();
    con.y = bottom;
  } else {
    ++con.y;
  }
}

void Machine::put_glyph_cell(uint16_t code) {
  int o = cell_offset(con.x, con.y);
  text_code[o] = static_cast<uint8_t>(code & 0xFF);
  text_code[o + 1] = static_cast<uint8_t>(code >> 8);
  text_attr[o] = con.attr;
  mark_text_rows(con.y, con.y);
}

void Machine::put_fullwidth(uint8_t j1, uint8_t j2) {
  if (con.wrap_pending) {
    con.x = 0;
    advance_row();
    con.wrap_pending = false;
  }
  // JIS rows 9..11 are half-width glyphs on this machine.
  if (j1 >= 0x29 && j1 <= 0x2B) {
    put_glyph_cell(jis_left_cell(j1, j2));
    if (con.x == TEXT_COLS - 1) con.wrap_pending = true;
    else ++con.x;
    return;
  }
  // A full-width character never straddles the end of a row.
  if (con.x == TEXT_COLS - 1) {
    con.x = 0;
    advance_row();
  }
  put_glyph_cell(jis_left_cell(j1, j2));
  ++con.x;
  put_glyph_cell(jis_right_cell(j1, j2));
  if (con.x == TEXT_COLS - 1) con.wrap_pending = true;
  else ++con.x;
}

void Machine::console_putc(uint8_t c) {
  touch_console_text();
  put_byte(c);
}

void Machine::put_halfwidth(uint8_t c) {
  if (con.wrap_pending) {
    con.x = 0;
    advance_row();
    con.wrap_pending = false;
  }
  put_glyph_cell(c);
  if (con.x == TEXT_COLS - 1) con.wrap_pending = true;
  else ++con.x;
}

void Machine::put_byte(uint8_t c) {
  if (con.esc_state == ESC_SEEN) {
    if (c == '[') {
      con.esc_state = ESC_CSI;
      con.esc_len = 0;
    } else {
      con.esc_state = ESC_NONE;  // sequences the game never sends are dropped
    }
    return;
  }
  if (con.esc_state == ESC_CSI) {
    if (c >= 0x40 && c <= 0x7E) {
      con.esc_state = ESC_NONE;
      run_escape(c);
    } else if (con.esc_len < ESC_PARAMS_MAX) {
      con.esc_params[con.esc_len++] = static_cast<char>(c);
    }
    return;
  }
  if (con.sjis_lead != 0) {
    const uint8_t lead = con.sjis_lead;
    con.sjis_lead = 0;
    if (const uint16_t jis = jis_of_pair(lead, c)) {
      put_fullwidth(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis & 0xFF));
      return;
    }
    // Not a valid pair: the lead byte is dropped and c read on its own.
  }
  switch (c) {
    case 0x1B:
      con.esc_state = ESC_SEEN;
      return;
    case 0x0D:
      con.x = 0;
      con.wrap_pending = false;
      return;
    case 0x0A:
      advance_row();
      con.wrap_pending = false;
      return;
    case 0x08:
      if (con.wrap_pending) con.wrap_pending = false;
      else if (con.x > 0) --con.x;
      return;
    case 0x07:
      bell();
      return;
    default:
      break;
  }
  if (c < 0x20) return;
  if (sjis_lead(c)) {
    con.sjis_lead = c;
    return;
  }
  put_halfwidth(c);
}

void Machine::run_escape(uint8_t final_byte) {
  const char* p = con.esc_params;
  const size_t len = con.esc_len;
  // One two-digit number, as each colour change of the game sends.
  if (final_byte == 'm' && len == 2 && p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9') {
    con.attr = with_attribute(ATTR_DEFAULT, (p[0] - '0') * 10 + (p[1] - '0'));
    return;
  }
  bool private_mode = len > 0 && p[0] == '>';
  const Params args = private_mode ? split_params(p + 1, len - 1) : split_params(p, len);
  auto blank_cells = [&](int from, int to) {  // cell indices, inclusive
    if (from > to) return;
    mark_text_rows(from / TEXT_COLS, to / TEXT_COLS);
    for (int i = from; i <= to; ++i) {
      int o = i * 2;
      text_code[o] = ' ';
      text_code[o + 1] = 0;
      text_attr[o] = ATTR_DEFAULT;
    }
  };
  int here = con.y * TEXT_COLS + con.x;
  switch (final_byte) {
    case 'm': {
      // Each sequence starts from the default: attributes do not add up.
      uint8_t a = ATTR_DEFAULT;
      for (int v : args) a = with_attribute(a, v);
      con.attr = a;
      return;
    }
    case 'J':
      if (args[0] == 2) {
        blank_cells(0, TEXT_COLS * TEXT_ROWS - 1);
        con.x = con.y = 0;
        con.wrap_pending = false;
      } else if (args[0] == 1) {
        blank_cells(0, here);
      } else {
        blank_cells(here, TEXT_COLS * TEXT_ROWS - 1);
      }
      return;
    case 'K':
      if (args[0] == 2) blank_cells(con.y * TEXT_COLS, con.y * TEXT_COLS + TEXT_COLS - 1);
      else if (args[0] == 1) blank_cells(con.y * TEXT_COLS, here);
      else blank_cells(here, con.y * TEXT_COLS + TEXT_COLS - 1);
      return;
    case 'H':
    case 'f': {
      int row = args.size() > 0 && args[0] > 0 ? args[0] - 1 : 0;
      int col = args.size() > 1 && args[1] > 0 ? args[1] - 1 : 0;
      console_locate(col, row);
      return;
    }
    case 'A': console_locate(con.x, con.y - (args[0] > 0 ? args[0] : 1)); return;
    case 'B': console_locate(con.x, con.y + (args[0] > 0 ? args[0] : 1)); return;
    case 'C': console_locate(con.x + (args[0] > 0 ? args[0] : 1), con.y); return;
    case 'D': console_locate(con.x - (args[0] > 0 ? args[0] : 1), con.y); return;
    case 'h':
    case 'l':
      if (!private_mode) return;
      if (args[0] == 1) con.function_keys_shown = (final_byte == 'l');
      else if (args[0] == 5) con.cursor_visible = (final_byte == 'l');
      return;
    default:
      return;
  }
}

}  // namespace machine
