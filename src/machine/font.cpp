#include "machine/font.h"

#include <cstring>
#include <vector>

#include "machine/font_tables.h"

namespace machine::font {

namespace {
using font_data::JIS_CODES;
constexpr uint8_t BLANK[32] = {};
constexpr char MAGIC[] = "TORVAFNT";
constexpr size_t MAGIC_BYTES = sizeof MAGIC - 1;
constexpr size_t HEAD_BYTES = MAGIC_BYTES + 3;
// A character's bytes: its index, its glyph, its Unicode, its width.
constexpr size_t CHARACTER_BYTES = 2 + 32 + 2 + 1;

// A font as tools/mkfont writes it, read in place.
struct Font {
  size_t n = 0;
  const uint8_t *index_hi = nullptr, *index_lo = nullptr, *left = nullptr, *right = nullptr;
  const uint8_t *unicode_hi = nullptr, *unicode_lo = nullptr, *wide = nullptr;
  bool whole = false;
};

// false when data is no font.
bool parse(const uint8_t* data, size_t size, Font* f) {
  if (size < HEAD_BYTES || std::memcmp(data, MAGIC, MAGIC_BYTES) != 0 || data[MAGIC_BYTES] > 1) return false;
  const size_t n = static_cast<size_t>(data[MAGIC_BYTES + 1]) << 8 | data[MAGIC_BYTES + 2];
  if (n > static_cast<size_t>(JIS_CODES) || size != HEAD_BYTES + n * CHARACTER_BYTES) return false;
  Font t;
  t.n = n;
  t.index_hi = data + HEAD_BYTES;
  t.index_lo = t.index_hi + n;
  t.left = t.index_lo + n;
  t.right = t.left + 16 * n;
  t.unicode_hi = t.right + 16 * n;
  t.unicode_lo = t.unicode_hi + n;
  t.wide = t.unicode_lo + n;
  // Each code once, in order, so that a code is found by halving.
  for (size_t k = 0, last = 0; k < n; ++k) {
    const size_t i = static_cast<size_t>(t.index_hi[k]) << 8 | t.index_lo[k];
    if (i >= static_cast<size_t>(JIS_CODES) || (k > 0 && i <= last)) return false;
    last = i;
  }
  t.whole = data[MAGIC_BYTES] == 1;
  *f = t;
  return true;
}

// Each code's glyph (two bytes a row), character and width, made from the
// font the first time it is asked for: the program's own font is read in
// place, and of these tables only the pages of the characters shown take
// memory (a program that shows the game's texts alone needs a fraction).
struct Loaded {
  uint8_t glyphs[JIS_CODES][32];
  uint16_t unicode[JIS_CODES];
  uint8_t wide[JIS_CODES];
  uint64_t glyph_made[(JIS_CODES + 63) / 64];
  uint64_t char_made[(JIS_CODES + 63) / 64];
  Font font;
  std::vector<uint8_t> installed;  // an installed font's bytes
  int generation;
};

// The font in use: the built-in one until another is installed.
Loaded& loaded() {
  static Loaded* t = [] {
    static Loaded built_in;
    parse(font_data::BUILT_IN, font_data::BUILT_IN_SIZE, &built_in.font);
    return &built_in;
  }();
  return *t;
}

// Where code i is in the font (its count when it is not there).
size_t find(const Font& f, int i) {
  size_t lo = 0, hi = f.n;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if ((f.index_hi[mid] << 8 | f.index_lo[mid]) < i) lo = mid + 1;
    else hi = mid;
  }
  return lo < f.n && (f.index_hi[lo] << 8 | f.index_lo[lo]) == i ? lo : f.n;
}

// Whether bit i of a table of made codes was set; sets it.
bool was_made(uint64_t* made, int i) {
  const uint64_t bit = uint64_t{1} << (i % 64);
  const bool was = (made[i / 64] & bit) != 0;
  made[i / 64] |= bit;
  return was;
}

// Code i's glyph made ready.
int glyph_ready(int i) {
  Loaded& t = loaded();
  if (was_made(t.glyph_made, i)) return i;
  const size_t k = find(t.font, i);
  for (int r = 0; r < 16; ++r) {
    t.glyphs[i][2 * r] = k == t.font.n ? 0 : t.font.left[16 * k + r];
    t.glyphs[i][2 * r + 1] = k == t.font.n ? 0 : t.font.right[16 * k + r];
  }
  return i;
}

// Code i's character and width made ready (without its glyph: the table
// from characters to codes asks for every code).
int char_ready(int i) {
  Loaded& t = loaded();
  if (was_made(t.char_made, i)) return i;
  const Font& f = t.font;
  const size_t k = find(f, i);
  t.unicode[i] = k == f.n ? 0 : static_cast<uint16_t>(f.unicode_hi[k] << 8 | f.unicode_lo[k]);
  t.wide[i] = k != f.n && f.wide[k] != 0;
  return i;
}
}  // namespace

const uint8_t* halfwidth(uint8_t code) { return font_data::HALFWIDTH[code]; }

const uint8_t* fullwidth(uint8_t j1, uint8_t j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return BLANK;
  return loaded().glyphs[glyph_ready(font_data::jis_index(j1, j2))];
}

bool install(const uint8_t* data, size_t size) {
  Font f;
  if (!parse(data, size, &f)) return false;  // checked whole before anything changes
  Loaded& now = loaded();
  // Kept: the caller's bytes may go.
  now.installed.assign(data, data + size);
  parse(now.installed.data(), size, &now.font);
  std::memset(now.glyph_made, 0, sizeof now.glyph_made);
  std::memset(now.char_made, 0, sizeof now.char_made);
  ++now.generation;
  return true;
}

bool whole() { return loaded().font.whole; }

}  // namespace machine::font

namespace machine::font_data {
char32_t jis_unicode(int index) { return font::loaded().unicode[font::char_ready(index)]; }
bool jis_wide(int index) { return font::loaded().wide[font::char_ready(index)] != 0; }
int generation() { return font::loaded().generation; }
}  // namespace machine::font_data
