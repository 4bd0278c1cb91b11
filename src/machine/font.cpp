#include "machine/font.h"

#include <bit>
#include <cstring>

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

// Each code's character, and the glyphs whole, two bytes a row. A run that
// shows nothing (headless) needs only the characters: the glyphs of the
// built-in font are put together at the first that is drawn.
struct Loaded {
  uint16_t unicode[JIS_CODES];
  uint8_t wide[JIS_CODES];
  bool whole;
  int generation;
  bool glyphs_made;
  const uint8_t* source;  // the built-in font, while its glyphs wait
  uint8_t glyphs[JIS_CODES][32];
};

// Where the parts of a font's data stand.
struct Parts {
  size_t n;
  const uint8_t *index_hi, *index_lo, *left, *right, *unicode_hi, *unicode_lo, *wide;
  explicit Parts(const uint8_t* data)
      : n(static_cast<size_t>(data[MAGIC_BYTES + 1]) << 8 | data[MAGIC_BYTES + 2]),
        index_hi(data + HEAD_BYTES),
        index_lo(index_hi + n),
        left(index_lo + n),
        right(left + 16 * n),
        unicode_hi(right + 16 * n),
        unicode_lo(unicode_hi + n),
        wide(unicode_lo + n) {}
  size_t index(size_t k) const { return static_cast<size_t>(index_hi[k]) << 8 | index_lo[k]; }
};

// Four bytes from at, the first lowest.
inline uint64_t four_bytes(const uint8_t* at) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  return static_cast<uint64_t>(at[0]) | static_cast<uint64_t>(at[1]) << 8 | static_cast<uint64_t>(at[2]) << 16 |
         static_cast<uint64_t>(at[3]) << 24;
}
// Those four bytes in the even bytes of eight, the odd ones zero.
inline uint64_t spread(uint64_t v) {
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  return (v | v << 8) & 0x00FF00FF00FF00FFull;
}

// A glyph's rows of left and right halves, interleaved as the table keeps
// them: eight bytes a step.
void interleave(uint8_t glyph[32], const uint8_t* left, const uint8_t* right) {
  for (int r = 0; r < 16; r += 4) {
    const uint64_t v = spread(four_bytes(left + r)) | spread(four_bytes(right + r)) << 8;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(glyph + 2 * r, &v, 8);
    } else {
      for (int b = 0; b < 8; ++b) glyph[2 * r + b] = static_cast<uint8_t>(v >> (8 * b));
    }
  }
}

// The glyphs of a font checked already.
void make_glyphs(Loaded& t, const uint8_t* data) {
  const Parts p(data);
  std::memset(t.glyphs, 0, sizeof t.glyphs);
  for (size_t k = 0; k < p.n; ++k) interleave(t.glyphs[p.index(k)], p.left + 16 * k, p.right + 16 * k);
  t.glyphs_made = true;
  t.source = nullptr;
}

// false, with t as it was, when data is no font. The glyphs are made now
// unless data outlives the program's use of it (glyphs_later).
bool fill(Loaded& t, const uint8_t* data, size_t size, bool glyphs_later) {
  if (size < HEAD_BYTES || std::memcmp(data, MAGIC, MAGIC_BYTES) != 0 || data[MAGIC_BYTES] > 1) return false;
  const Parts p(data);
  if (p.n > static_cast<size_t>(JIS_CODES) || size != HEAD_BYTES + p.n * CHARACTER_BYTES) return false;
  // Each code once, in order: nothing written where no code is.
  for (size_t k = 0, last = 0; k < p.n; ++k) {
    const size_t i = p.index(k);
    if (i >= static_cast<size_t>(JIS_CODES) || (k > 0 && i <= last)) return false;
    last = i;
  }
  std::memset(t.unicode, 0, sizeof t.unicode);
  std::memset(t.wide, 0, sizeof t.wide);
  for (size_t k = 0; k < p.n; ++k) {
    const size_t i = p.index(k);
    t.unicode[i] = static_cast<uint16_t>(p.unicode_hi[k] << 8 | p.unicode_lo[k]);
    t.wide[i] = p.wide[k] != 0;
  }
  t.whole = data[MAGIC_BYTES] == 1;
  t.glyphs_made = false;
  t.source = data;
  if (!glyphs_later) make_glyphs(t, data);
  return true;
}

// The font in use: the built-in one, its characters read when it is first
// asked for, until another is installed.
Loaded& loaded() {
  static Loaded* t = [] {
    static Loaded built_in;
    fill(built_in, font_data::BUILT_IN, font_data::BUILT_IN_SIZE, true);
    return &built_in;
  }();
  return *t;
}
}  // namespace

const uint8_t* halfwidth(uint8_t code) { return font_data::HALFWIDTH[code]; }

const uint8_t* fullwidth(uint8_t j1, uint8_t j2) {
  if (j1 < 0x21 || j1 > 0x7E || j2 < 0x21 || j2 > 0x7E) return BLANK;
  Loaded& t = loaded();
  if (!t.glyphs_made) make_glyphs(t, t.source);
  return t.glyphs[font_data::jis_index(j1, j2)];
}

bool install(const uint8_t* data, size_t size) {
  Loaded& now = loaded();
  const int generation = now.generation;
  if (!fill(now, data, size, false)) return false;  // checked whole before it writes
  now.generation = generation + 1;
  return true;
}

bool whole() { return loaded().whole; }

}  // namespace machine::font

namespace machine::font_data {
char32_t jis_unicode(int index) { return font::loaded().unicode[index]; }
bool jis_wide(int index) { return font::loaded().wide[index] != 0; }
int generation() { return font::loaded().generation; }
}  // namespace machine::font_data
