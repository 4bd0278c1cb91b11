// Character codes: Shift-JIS, JIS X 0208, text-memory cell words, Unicode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// Shift-JIS lead byte?
constexpr bool sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Shift-JIS two-byte code to JIS (j1 << 8 | j2).
constexpr uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
  int j1 = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 0x21;
  int j2;
  if (trail >= 0x9F) {
    j1 += 1;
    j2 = trail - 0x7E;
  } else {
    j2 = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return static_cast<uint16_t>((j1 << 8) | j2);
}

// JIS code to the text-memory words of its left and right cell.
constexpr uint16_t jis_left_cell(uint8_t j1, uint8_t j2) {
  return static_cast<uint16_t>(((j1 - 0x20) & 0xFF) | (j2 << 8));
}
constexpr uint16_t jis_right_cell(uint8_t j1, uint8_t j2) {
  return static_cast<uint16_t>(jis_left_cell(j1, j2) | 0x80);
}

// Unicode of JIS X 0208 code (j1, j2); the NEC box drawing of row 12 as
// U+2500 + n. 0 when the code has no character.
char32_t jis_to_unicode(uint8_t j1, uint8_t j2);
// Unicode's East Asian width is W or F.
bool unicode_is_wide(char32_t c);
// The text-memory words that show character c: one word for a half-width
// character, two (left, right) for a full-width one. Empty when the machine
// has no code for c.
std::vector<uint16_t> unicode_to_cells(char32_t c);
// The words of a UTF-8 text, as until/expect compare them. false on a
// character the machine has no code for.
bool utf8_to_cells(const std::string& utf8, std::vector<uint16_t>& out);

// Next code point of s from i, strict: no overlong forms, surrogates or
// truncated sequences. false on a malformed byte (i left on it).
bool next_utf8(const std::string& s, size_t& i, char32_t& c);
// Appends the UTF-8 bytes of c.
void append_utf8(std::string& out, char32_t c);
// The same at at (room for four bytes); returns the end.
char* put_utf8(char* at, char32_t c);

// The font draws JIS code (j1, j2) full width.
bool jis_wide(uint8_t j1, uint8_t j2);
// The font in use shows every character of a UTF-8 text as the whole font
// would: false when one may be among those the page's font leaves out.
bool font_shows(const std::string& utf8);
// Shift-JIS text as UTF-8 (for the host's own streams).
std::string sjis_to_utf8(const std::string& sjis);
}  // namespace machine
