// PC-98 key codes: names, and what each key types on the DOS console.
#include <cctype>
#include <cstring>

#include "machine/machine.h"

namespace machine::key {

namespace {
// Rows of the main keyboard, in make-code order.
constexpr const char* ROW_DIGITS = "1234567890";  // 01h..0Ah
// A key's code is the row's first code plus its position in the string, so the order must stay: E
// is at 2, giving 10h + 2 = 12h.
constexpr const char* ROW_Q = "QWERTYUIOP";       // 10h..19h
constexpr const char* ROW_A = "ASDFGHJKL";        // 1Dh..25h
constexpr const char* ROW_Z = "ZXCVBNM";          // 29h..2Fh

struct Named {
  const char* name;
  int code;
};
constexpr Named NAMES[] = {
    {"ESC", ESC},     {"RETURN", RETURN}, {"SPACE", SPACE}, {"UP", UP},     {"DOWN", DOWN},
    {"LEFT", LEFT},   {"RIGHT", RIGHT},   {"HOME", HOME},   {"HELP", HELP}, {"SHIFT", SHIFT},
    {"CTRL", CTRL},   {"INS", INS},       {"DEL", DEL},     {"KP0", KP0},   {"KP1", KP1},
    {"KP2", KP2},     {"KP3", KP3},       {"KP4", KP4},     {"KP5", KP5},   {"KP6", KP6},
    {"KP7", KP7},     {"KP8", KP8},       {"KP9", KP9},     {"@", AT},      {"BS", BS},
    {"TAB", TAB},     {"ROLLUP", ROLL_UP}, {"ROLLDOWN", ROLL_DOWN}, {"STOP", STOP},
    {"GRPH", GRPH},   {"KANA", KANA},     {"CAPS", CAPS},   {"XFER", XFER}, {"NFER", NFER},
};

// strchr also finds the terminating zero, so '\0' is ruled out separately; otherwise it would pass
// as a key just past the row's end.
int index_in(const char* row, char c) {
  const char* p = std::strchr(row, c);
  return p != nullptr && c != '\0' ? static_cast<int>(p - row) : -1;
}
}  // namespace

int letter_or_digit(char c) {
  // The cast keeps bytes above 7Fh from reaching toupper as negative values, which it does not
  // accept.
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int i;
  if ((i = index_in(ROW_DIGITS, c)) >= 0) return 0x01 + i;
  if ((i = index_in(ROW_Q, c)) >= 0) return 0x10 + i;
  if ((i = index_in(ROW_A, c)) >= 0) return 0x1D + i;
  if ((i = index_in(ROW_Z, c)) >= 0) return 0x29 + i;
  return -1;
}

// The table is tried first, then a single capital or digit. Matching is case-sensitive: "A" gives
// 1Dh but "a" gives -1, although letter_or_digit alone would take it.
int from_name(const std::string& name) {
  for (const auto& n : NAMES)
    if (name == n.name) return n.code;
  if (name.size() == 1) {
    char c = name[0];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return letter_or_digit(c);
  }
  return -1;
}

int typed_char(int code, bool shift, bool ctrl) {
  // Letters and the digit row.
  if (code >= 0x01 && code <= 0x0A) {
    // Indexed like ROW_DIGITS, so shift with 2 (code 02h) is at 1, the double quote. The space at
    // the end stands for the 0 key, which types nothing with shift.
    static constexpr char SHIFTED[] = "!\"#$%&'() ";
    int i = code - 0x01;
    if (ctrl) return -1;
    if (shift) return SHIFTED[i] == ' ' ? -1 : SHIFTED[i];
    return ROW_DIGITS[i];
  }
  auto letter = [&](char c) -> int {
    // Ctrl wins over shift and keeps the low five bits: C is 43h, so it types 03h.
    if (ctrl) return c & 0x1F;
    // The rows hold capitals, so shift returns the letter as it stands and only the plain key
    // needs lowering.
    return shift ? c : std::tolower(static_cast<unsigned char>(c));
  };
  if (code >= 0x10 && code <= 0x19) return letter(ROW_Q[code - 0x10]);
  if (code >= 0x1D && code <= 0x25) return letter(ROW_A[code - 0x1D]);
  if (code >= 0x29 && code <= 0x2F) return letter(ROW_Z[code - 0x29]);
  // Ctrl has no effect on the keys from here on, and shift only where a case tests it.
  switch (code) {
    case ESC: return 0x1B;
    case BS: return 0x08;
    case TAB: return 0x09;
    case RETURN: return 0x0D;
    case SPACE: return 0x20;
    case AT: return shift ? '~' : '@';
    case 0x0B: return shift ? '=' : '-';
    case 0x0C: return shift ? '`' : '^';
    case 0x1B: return shift ? '{' : '[';
    case 0x26: return shift ? '+' : ';';
    case 0x27: return shift ? '*' : ':';
    case 0x28: return shift ? '}' : ']';
    case 0x30: return shift ? '<' : ',';
    case 0x31: return shift ? '>' : '.';
    case 0x32: return shift ? '?' : '/';
    // The console's cursor-key codes.
    case UP: return 0x0B;
    case DOWN: return 0x0A;
    // The same byte as BS, so a reader of typed characters cannot tell the two apart; the held-key
    // bits still can, since the codes differ.
    case LEFT: return 0x08;
    case RIGHT: return 0x0C;
    case HOME: return shift ? 0x1A : 0x1E;
    case DEL: return 0x7F;
    case KP0: return '0';
    case KP1: return '1';
    case KP2: return '2';
    case KP3: return '3';
    case KP4: return '4';
    case KP5: return '5';
    case KP6: return '6';
    case KP7: return '7';
    case KP8: return '8';
    case KP9: return '9';
    case KP_MINUS: return '-';
    case KP_SLASH: return '/';
    case KP_STAR: return '*';
    case KP_PLUS: return '+';
    case KP_EQUAL: return '=';
    case KP_COMMA: return ',';
    case KP_DOT: return '.';
    // Keys that type nothing, such as SHIFT, HELP and INS, end here; they can still be seen as
    // held keys.
    default: return -1;
  }
}

}  // namespace machine::key
