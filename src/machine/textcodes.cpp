#include "machine/textcodes.h"

#include <algorithm>
#include <array>
#include <utility>

#include "machine/font.h"
#include "machine/font_tables.h"
#include "machine/machine.h"

namespace machine {

namespace {

using font_data::jis_index;

bool jis_valid(int j1, int j2) { return j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E; }

// Unicode -> JIS of the font in use: Unicode << 16 | JIS, sorted, so the
// first JIS code of a character comes first.
const std::vector<uint64_t>& unicode_index() {
  static std::vector<uint64_t> t;
  static int made_for = -1;
  if (made_for != font_data::generation()) {
    t.clear();
    t.reserve(font_data::JIS_CODES);
    for (int j1 = 0x21; j1 <= 0x7E; ++j1)
      for (int j2 = 0x21; j2 <= 0x7E; ++j2)
        if (char32_t u = font_data::jis_unicode(jis_index(j1, j2)))
          t.push_back(static_cast<uint64_t>(u) << 16 | static_cast<uint64_t>(j1 << 8 | j2));
    std::sort(t.begin(), t.end());
    made_for = font_data::generation();
  }
  return t;
}

// The JIS code of a character as the table has it; 0 if none.
uint16_t table_jis(char32_t c) {
  const auto& t = unicode_index();
  const uint64_t key = static_cast<uint64_t>(c) << 16;
  auto it = std::lower_bound(t.begin(), t.end(), key);
  return (it != t.end() && (*it >> 16) == c) ? static_cast<uint16_t>(*it & 0xFFFF) : 0;
}

// Characters people type for a JIS code whose CP932 Unicode differs (the JIS
// standard's own mapping of the same code).
constexpr std::array<std::pair<char32_t, uint16_t>, 7> JIS_ALIASES = {{
    {0x00A2, 0x2171},  // ¢
    {0x00A3, 0x2172},  // £
    {0x00AC, 0x224C},  // ¬
    {0x2014, 0x213D},  // — em dash
    {0x2016, 0x2142},  // ‖
    {0x2212, 0x215D},  // − minus
    {0x301C, 0x2141},  // 〜 wave dash
}};

// A NUL cell reads as a blank, as it shows.

}  // namespace

bool next_utf8(const std::string& s, size_t& i, char32_t& c) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = b(i);
  int extra;
  char32_t min;
  if (lead < 0x80) {
    c = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, min = 0x10000;
  } else {
    return false;
  }
  if (s.size() - i <= static_cast<size_t>(extra)) return false;
  for (int k = 1; k <= extra; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return false;
    c = c << 6 | (b(i + k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  i += extra + 1;
  return true;
}

char* put_utf8(char* at, char32_t c) {
  if (c < 0x80) {
    *at++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *at++ = static_cast<char>(0xC0 | c >> 6);
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *at++ = static_cast<char>(0xE0 | c >> 12);
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | c >> 18);
    *at++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return at;
}

void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(put_utf8(bytes, c) - bytes));
}

char32_t jis_to_unicode(uint8_t j1, uint8_t j2) {
  return jis_valid(j1, j2) ? font_data::jis_unicode(jis_index(j1, j2)) : 0;
}

bool unicode_is_wide(char32_t c) {
  uint16_t jis = table_jis(c);
  return jis != 0 && font_data::jis_wide(jis_index(jis >> 8, jis & 0xFF));
}

namespace {
// The cells of c into cells; how many (0: none).
int cells_of(char32_t c, uint16_t cells[2]) {
  if (c >= 0x20 && c <= 0x7E) {
    cells[0] = static_cast<uint16_t>(c);
    return 1;
  }
  // The PC-98's one-byte 5Ch and 7Eh show as yen and overline.
  if (c == 0x00A5 || c == 0x203E) {
    cells[0] = c == 0x00A5 ? 0x5C : 0x7E;
    return 1;
  }
  if (c >= 0xFF61 && c <= 0xFF9F) {
    cells[0] = static_cast<uint16_t>(c - 0xFF61 + 0xA1);
    return 1;
  }
  uint16_t jis = table_jis(c);  // the NEC box drawing U+2500.. is in it too
  for (const auto& [u, code] : JIS_ALIASES)
    if (jis == 0 && u == c) jis = code;
  if (jis == 0) return 0;
  const uint8_t j1 = static_cast<uint8_t>(jis >> 8), j2 = static_cast<uint8_t>(jis);
  cells[0] = jis_left_cell(j1, j2);
  cells[1] = jis_right_cell(j1, j2);
  return 2;
}
}  // namespace

std::vector<uint16_t> unicode_to_cells(char32_t c) {
  uint16_t cells[2];
  return std::vector<uint16_t>(cells, cells + cells_of(c, cells));
}

bool utf8_to_cells(const std::string& utf8, std::vector<uint16_t>& out) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    if (!next_utf8(utf8, i, c)) return false;
    uint16_t cells[2];
    const int n = cells_of(c, cells);
    if (n == 0) return false;
    out.insert(out.end(), cells, cells + n);
  }
  return true;
}

bool jis_wide(uint8_t j1, uint8_t j2) { return jis_valid(j1, j2) && font_data::jis_wide(jis_index(j1, j2)); }

bool font_shows(const std::string& utf8) {
  if (font::whole()) return true;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c;
    if (!next_utf8(utf8, i, c)) {
      ++i;  // shown as what it is not, whatever the font
      continue;
    }
    const std::vector<uint16_t> cells = unicode_to_cells(c);
    if (cells.size() == 2) {
      // A code the aliases give is shown only when the font has it.
      const uint8_t j1 = static_cast<uint8_t>((cells[0] & 0x7F) + 0x20), j2 = static_cast<uint8_t>(cells[0] >> 8);
      if (jis_to_unicode(j1, j2) == 0) return false;
    } else if (cells.empty() && c >= 0x80) {
      return false;
    }
  }
  return true;
}

std::string sjis_to_utf8(const std::string& sjis) {
  std::string out;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(sjis[i]);
    if (sjis_lead(b) && i + 1 < sjis.size()) {
      const uint16_t jis = sjis_to_jis(b, static_cast<uint8_t>(sjis[++i]));
      const char32_t c = jis_to_unicode(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis));
      append_utf8(out, c != 0 ? c : U'?');
    } else if (b >= 0xA1 && b <= 0xDF) {
      append_utf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace machine
