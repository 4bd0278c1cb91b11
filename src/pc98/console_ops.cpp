/*
 * Sends texts to the machine's console by two routes, both asking the text lookup first.
 * print_dollar passes the bytes before the dollar sign on in one write, and the colour, clear and
 * cursor calls are fixed escape sequences sent through it. The two formatted printers build the
 * whole string in format, then write_text_mode puts it out a byte at a time. The lookup and the
 * saved STOP byte are kept here between calls, so stop_key_disable must come before
 * stop_key_restore.
 */
#include "pc98/console.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "machine/machine.h"

namespace torva {

namespace {

// Indexed by colour code, whose bit order differs from that of the escape numbers: code 3, blue
// plus red, gives 35, and code 11 gives 45.
constexpr const char* COLOR_SEQUENCES[16] = {
    "\x1b[30m$", "\x1b[34m$", "\x1b[31m$", "\x1b[35m$", "\x1b[32m$", "\x1b[36m$",
    "\x1b[33m$", "\x1b[37m$", "\x1b[40m$", "\x1b[44m$", "\x1b[41m$", "\x1b[45m$",
    "\x1b[42m$", "\x1b[46m$", "\x1b[43m$", "\x1b[47m$",
};

// Another language's texts (set_text_lookup); null shows the game's own.
TextLookup text_lookup = nullptr;

// The far address of the STOP key handler, through vector 06h. Our machine
// keeps the handler's first byte as one cell of memory.
uint8_t& stop_handler_byte() { return machine::the_machine().stop_handler_first_byte; }

// A small printf: the game prints numbers and short texts only, and its
// format strings carry Shift-JIS bytes that must pass through untouched
// whatever the host's locale.
std::string format(const char* fmt, va_list ap) {
  std::string out;
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    ++p;
    bool left = false, zero = false, plus = false, space = false;
    // Flags come in any order and may repeat; a 0 counts as a flag only here, so in %05d the 0
    // sets zero and the 5 is left for the width.
    for (;; ++p) {
      if (*p == '-') left = true;
      else if (*p == '0') zero = true;
      else if (*p == '+') plus = true;
      else if (*p == ' ') space = true;
      else break;
    }
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
    }
    while (*p == 'l' || *p == 'h') ++p;
    std::string field;
    bool numeric = false;
    switch (*p) {
      case 'd':
      case 'i': {
        long v = va_arg(ap, int);
        numeric = true;
        std::string digits = std::to_string(v < 0 ? -v : v);
        // Precision counts digits, not the sign, which is added after: %.3d of -7 gives -007.
        if (precision >= 0 && static_cast<int>(digits.size()) < precision)
          digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
        if (v < 0) field = "-";
        else if (plus) field = "+";
        else if (space) field = " ";
        field += digits;
        break;
      }
      case 'u':
        numeric = true;
        field = std::to_string(va_arg(ap, unsigned));
        break;
      case 'x':
      case 'X': {
        numeric = true;
        unsigned v = va_arg(ap, unsigned);
        const char* hex = *p == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
        do {
          field.insert(field.begin(), hex[v & 15]);
          v >>= 4;
        } while (v != 0);
        break;
      }
      case 'c':
        field.push_back(static_cast<char>(va_arg(ap, int)));
        break;
      case 's': {
        const char* s = shown_text(va_arg(ap, const char*));
        if (s == nullptr) s = "(null)";
        size_t n = std::strlen(s);
        if (precision >= 0 && static_cast<size_t>(precision) < n) n = static_cast<size_t>(precision);
        field.assign(s, n);
        break;
      }
      case '%':
        out.push_back('%');
        continue;
      // A lone % at the end prints nothing; returning here keeps the loop's ++p from stepping past
      // the terminator.
      case '\0':
        return out;
      default:
        out.push_back('%');
        out.push_back(*p);
        continue;
    }
    int pad = width - static_cast<int>(field.size());
    if (pad > 0) {
      if (left) field.append(static_cast<size_t>(pad), ' ');
      else if (zero && numeric && precision < 0) {
        // Zeros go between the sign and the digits: %05d of -42 has pad 2 and gives -0042, where
        // inserting at 0 would give 00-42.
        size_t at = (!field.empty() && (field[0] == '-' || field[0] == '+' || field[0] == ' ')) ? 1 : 0;
        field.insert(at, static_cast<size_t>(pad), '0');
      } else {
        field.insert(0, static_cast<size_t>(pad), ' ');
      }
    }
    out += field;
  }
  return out;
}

void write_text_mode(const std::string& s) {
  auto& m = machine::the_machine();
  for (char c : s) {
    if (c == '\n') m.console_putc('\r');
    m.console_putc(static_cast<uint8_t>(c));
  }
}

}  // namespace

void locate(int x, int y) {
  if (x < 0 || x > 79 || y < 0 || y > 24) return;
  machine::the_machine().console_locate(x, y);
}

void set_color(int code) {
  if (code < 0 || code > 15) return;
  print_dollar(COLOR_SEQUENCES[code]);
}

void set_text_lookup(TextLookup lookup) { text_lookup = lookup; }

const char* shown_text(const char* text) {
  if (text_lookup == nullptr || text == nullptr) return text;
  const char* other = text_lookup(text);
  return other != nullptr ? other : text;
}

void print_dollar(const char* text) {
  text = shown_text(text);
  // No Shift-JIS trail byte is 24h, so the search cannot stop inside such a character; a text
  // without a dollar sign is printed whole.
  const char* end = std::strchr(text, '$');
  size_t n = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
  machine::the_machine().console_write(text, n);
}

// When the position is out of range locate does nothing, and the text still prints where the
// cursor stands.
void print_at(int x, int y, const char* text) {
  locate(x, y);
  print_dollar(text);
}

void clear_screen() { print_dollar("\x1b[2J$"); }

void beep() { machine::the_machine().console_putc(0x07); }

void show_function_keys(int on) { print_dollar(on == 0 ? "\x1b[>1h$" : "\x1b[>1l$"); }

void cursor_on() { print_dollar("\x1b[>5l$"); }

void cursor_off() { print_dollar("\x1b[>5h$"); }

namespace {
uint8_t saved_stop = 0;
}  // namespace

uint8_t saved_stop_byte() { return saved_stop; }

// Calls must pair up: a second disable before the restore would save CFh itself, and the handler's
// own byte would be lost.
void stop_key_disable() {
  saved_stop = stop_handler_byte();
  stop_handler_byte() = 0xCF;  // IRET: a press of STOP returns at once
}

void stop_key_restore() { stop_handler_byte() = saved_stop; }

void con_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // A replacement format must take the same arguments in the same order, since format reads them
  // by the conversions it finds in the text shown.
  write_text_mode(format(shown_text(fmt), ap));
  va_end(ap);
}

// Standard error reaches the same console on this machine.
void con_eprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  write_text_mode(format(shown_text(fmt), ap));
  va_end(ap);
}

}  // namespace torva
