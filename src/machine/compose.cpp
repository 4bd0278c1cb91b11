// The monitor: text screen over graphics screen, as the PC-98 shows them.
// Blink is not shown: the game never sets it and a still frame has no phase.
#include "machine/compose.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "machine/font.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define TORVA_COMPOSE_AVX2 1
#endif

namespace machine {

namespace {
constexpr uint32_t digital_rgb(int color) {
  return ((color & 2) ? 0xFF0000u : 0) | ((color & 4) ? 0x00FF00u : 0) | ((color & 1) ? 0x0000FFu : 0);
}
}  // namespace

uint32_t text_rgb(int color) { return digital_rgb(color); }

uint32_t palette_rgb(const Machine& m, int i) {
  uint32_t rgb = 0;
  for (int ch = 0; ch < 3; ++ch) {
    // The registers are four bits wide.
    unsigned v = m.palette[i][ch] > 15 ? 15u : m.palette[i][ch];
    rgb = rgb << 8 | v * 17;
  }
  return rgb;
}

constexpr int GROUP = 8;  // cells a 64-bit word

// One text row, prepared for its 16 pixel lines. In groups of eight cells,
// line by line, a byte a cell: the pixels that show the text colour, the
// leftmost in bit 0, so that two cells' bytes are the mask of their 16
// pixels; beside them, in the same order, the glyph lines of each cell's
// code before its attribute, kept so that a change of the attribute alone
// looks no glyph up. A group's 16 lines are 128 bytes in a row.
struct TextRow {
  alignas(16) uint8_t lines[TEXT_COLS / GROUP][16][GROUP];
  alignas(16) uint8_t glyph[TEXT_COLS / GROUP][16][GROUP];
  uint8_t ink[SCREEN_W];  // the text colour's number (16 + 0..7), a byte a pixel
  uint64_t attrs[TEXT_COLS / GROUP];  // each group's attribute bytes, in their order
};
static_assert(TEXT_COLS % GROUP == 0, "a row is whole groups");

namespace {

// Where the 16 glyph lines of a cell's code word come from: every
// stride-th byte from glyph.
struct CodeGlyph {
  const uint8_t* glyph;
  int stride;
  bool right;  // full-width right half: glyph + 1 (the pair's base is glyph)
};

CodeGlyph code_glyph(uint8_t lo, uint8_t hi) {
  // Each half of a full-width character comes from its own cell's word, so
  // a character split by a later write shows only the half that is left.
  if (hi == 0) return {font::halfwidth(lo), 1, false};
  const bool right = (lo & 0x80) != 0;
  return {font::fullwidth(static_cast<uint8_t>(right ? (lo & 0x7F) + 0x20 : lo + 0x20), hi), 2, right};
}

uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Every other byte of the 16 at p, from the first (odd: from the second),
// as load64 would read them had they been side by side.
__attribute__((always_inline)) inline uint64_t every_other(const uint8_t* p, bool odd) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  uint8_t picked[8];
  for (int k = 0; k < 8; ++k) picked[k] = p[2 * k + (odd ? 1 : 0)];
  return load64(picked);
#elif defined(__SSE2__)
  // Each 16-bit word's byte kept, then packed: three instructions.
  const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i picked = odd ? _mm_srli_epi16(words, 8) : _mm_and_si128(words, _mm_set1_epi16(0xFF));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(picked, picked)));
#else
  const auto even = [](uint64_t x) {
    x &= 0x00FF00FF00FF00FF;
    x = (x | x >> 8) & 0x0000FFFF0000FFFF;
    return (x | x >> 16) & 0xFFFFFFFF;
  };
  const int shift = odd ? 8 : 0;
  return even(load64(p) >> shift) | even(load64(p + 8) >> shift) << 32;
#endif
}

// A code's 16 glyph lines as two words (lines 0..7, 8..15): read whole, not
// a byte at a time, so that what is stored of them can be read at once.
void glyph_words(uint8_t lo, uint8_t hi, uint64_t words[2]) {
  const CodeGlyph g = code_glyph(lo, hi);
  if (g.stride == 1) {
    words[0] = load64(g.glyph);
    words[1] = load64(g.glyph + 8);
  } else {
    words[0] = every_other(g.glyph, g.right);
    words[1] = every_other(g.glyph + 16, g.right);
  }
}

void glyph_lines(uint8_t lo, uint8_t hi, uint8_t lines[16]) {
  uint64_t words[2];
  glyph_words(lo, hi, words);
  store64(lines, words[0]);
  store64(lines + 8, words[1]);
}

}  // namespace

void cell_mask(const Machine& m, int x, int y, uint8_t mask[16]) {
  const int o = cell_offset(x, y);
  const uint8_t attr = m.text_attr[o];
  if (!(attr & ATTR_VISIBLE)) {  // secret
    std::memset(mask, 0, 16);
    return;
  }
  glyph_lines(m.text_code[o], m.text_code[o + 1], mask);
  const uint8_t vline = (attr & ATTR_VLINE) ? 0x80 : 0, invert = (attr & ATTR_REVERSE) ? 0xFF : 0;
  for (int r = 0; r < 16; ++r) mask[r] = static_cast<uint8_t>((mask[r] | vline) ^ invert);
  if (attr & ATTR_UNDERLINE) mask[15] = static_cast<uint8_t>(0xFF ^ invert);
}

namespace {


// Each byte's bits in the other order.
uint64_t reversed_bits(uint64_t x) {
  x = (x >> 1 & 0x5555555555555555) | (x & 0x5555555555555555) << 1;
  x = (x >> 2 & 0x3333333333333333) | (x & 0x3333333333333333) << 2;
  return (x >> 4 & 0x0F0F0F0F0F0F0F0F) | (x & 0x0F0F0F0F0F0F0F0F) << 4;
}

// Byte k of word r becomes byte r of word k: eight words as a matrix of
// bytes turned about its diagonal, in three steps of swapped blocks.
void transposed(uint64_t w[8]) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  uint8_t from[8][8], to[8][8];
  std::memcpy(from, w, sizeof from);
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) to[k][r] = from[r][k];
  std::memcpy(w, to, sizeof to);
  return;
#endif
  for (int k = 0; k < 8; k += 2) {
    const uint64_t t = ((w[k] >> 8) ^ w[k + 1]) & 0x00FF00FF00FF00FF;
    w[k + 1] ^= t;
    w[k] ^= t << 8;
  }
  for (int k = 0; k < 8; k += (k & 1) ? 3 : 1) {  // 0, 1, 4, 5
    const uint64_t t = ((w[k] >> 16) ^ w[k + 2]) & 0x0000FFFF0000FFFF;
    w[k + 2] ^= t;
    w[k] ^= t << 16;
  }
  for (int k = 0; k < 4; ++k) {
    const uint64_t t = ((w[k] >> 32) ^ w[k + 4]) & 0x00000000FFFFFFFF;
    w[k + 4] ^= t;
    w[k] ^= t << 32;
  }
}

constexpr uint64_t EACH_BYTE = 0x0101010101010101;

// The attribute bytes of cells [g, g + 8) of row cy, in their order in
// memory: the even bytes of the attribute plane's 16.
uint64_t group_attributes(const Machine& m, int g, int cy) { return every_other(m.text_attr + cell_offset(g, cy), false); }

// The eight text colours, and eight more to fill a 16-colour table.
struct DigitalColours {
  alignas(64) uint32_t v[16];
  constexpr DigitalColours() : v() {
    for (int c = 0; c < 8; ++c) v[c] = digital_rgb(c);
  }
};
constexpr DigitalColours TEXT_RGB;

// A group's attribute bits, each to all of its byte or (the vertical line)
// to the leftmost pixel's bit, so that they apply to eight cells' glyph
// lines a 64-bit word.
struct GroupBits {
  uint64_t set, set_last, flip, shown;  // set_last: the bottom line's, with the underline
};

GroupBits group_bits(uint64_t attr) {
  static_assert(ATTR_VISIBLE == 1 << 0 && ATTR_REVERSE == 1 << 2 && ATTR_UNDERLINE == 1 << 3 && ATTR_VLINE == 1 << 4,
                "the shifts below");
  const uint64_t set = attr >> 4 & EACH_BYTE;
  return {set, set | (attr >> 3 & EACH_BYTE) * 0xFF, (attr >> 2 & EACH_BYTE) * 0xFF, (attr & EACH_BYTE) * 0xFF};
}

// Line r of a group's masks from its glyph lines.
__attribute__((always_inline)) inline uint64_t group_line(const GroupBits& b, uint64_t glyph, int r) {
  return ((glyph | (r == 15 ? b.set_last : b.set)) ^ b.flip) & b.shown;
}

// The colour numbers (0..7) of a group's cells, a byte each.
inline uint64_t group_colors(uint64_t attr) {
  static_assert(attr_color(0xFF) == 7 && attr_color(0x20) == 1, "the colour is the top three bits");
  return attr >> 5 & EACH_BYTE * 7;
}

// Cells [c0, c1) of text row cy from text memory, in the whole groups of
// eight that hold them: a cell's glyph is looked up again only when its code
// word differs from kept_code's (the row's code bytes as last prepared;
// null: none kept). Without masks, only the glyph lines and attributes: a
// path that applies the attributes as it composes needs no more.
void prepare_text_row(const Machine& m, int cy, int c0, int c1, const uint8_t* kept_code, TextRow& row,
                      bool masks = true) {
  for (int g = c0 / GROUP * GROUP; g < c1; g += GROUP) {
    const uint8_t* code = m.text_code + cell_offset(g, cy);
    const uint8_t* kept = kept_code == nullptr ? nullptr : kept_code + 2 * g;
    // A group whose codes changed takes all its cells' lines again: its
    // lines are then turned eight cells a word, not stored a byte each.
    if (kept == nullptr || load64(code) != load64(kept) || load64(code + 8) != load64(kept + 8)) {
      uint64_t top[GROUP], bottom[GROUP];
      for (int k = 0; k < GROUP; ++k) {
        uint64_t words[2];
        glyph_words(code[2 * k], code[2 * k + 1], words);
        top[k] = words[0];
        bottom[k] = words[1];
      }
      transposed(top);
      transposed(bottom);
      for (int r = 0; r < 8; ++r) {
        store64(row.glyph[g / GROUP][r], reversed_bits(top[r]));
        store64(row.glyph[g / GROUP][8 + r], reversed_bits(bottom[r]));
      }
    }
    const uint64_t attr = group_attributes(m, g, cy);
    row.attrs[g / GROUP] = attr;
    if (!masks) continue;
    uint8_t colors[GROUP];
    store64(colors, group_colors(attr));
    for (int k = 0; k < GROUP; ++k) store64(row.ink + (g + k) * 8, (16u + colors[k]) * EACH_BYTE);
    const GroupBits bits = group_bits(attr);
    uint8_t(*lines)[GROUP] = row.lines[g / GROUP];
    const uint8_t(*glyph)[GROUP] = row.glyph[g / GROUP];
    for (int r = 0; r < 16; ++r) store64(lines[r], group_line(bits, load64(glyph[r]), r));
  }
}

// The 16 colours the graphics screen shows; all black while it is off.
void shown_palette(const Machine& m, uint32_t pal[16]) {
  for (int i = 0; i < 16; ++i) pal[i] = m.graphics_display ? palette_rgb(m, i) : 0;
}

// Line r of cell c's mask (c >= 0), and the cell's text colour.
inline uint8_t text_mask(const TextRow& row, int c, int r) { return row.lines[c >> 3][r][c & 7]; }
inline uint32_t text_color(const TextRow& row, int c) { return TEXT_RGB.v[row.ink[c * 8] & 7]; }

// Byte i (leftmost pixel first) of SPREAD[b] is bit 7 - i of b: one plane
// byte as eight pixels' bits, so four planes OR into eight colour numbers.
// Byte i of MASK_BYTES[b] is all ones where bit i of a text mask b is set.
template <uint8_t FILL, int LEFT_BIT>
struct Spread {
  uint64_t v[256];
  constexpr Spread() : v() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (LEFT_BIT == 7 ? 0x80 >> i : 1 << i)) v[b] |= uint64_t{FILL} << (8 * i);
  }
};
constexpr Spread<1, 7> SPREAD;
constexpr Spread<0xFF, 0> MASK_BYTES;

// Colour numbers 0..15 are the palette's; 16 stands for the cell's text colour.
constexpr uint64_t TEXT_INDEX = 0x1010101010101010;

using LineFn = void (*)(const Machine& m, int y, const TextRow& row, const uint32_t pal[16], uint32_t* out);
// The same from the lines' colour numbers, one byte a pixel, for lines
// [r0, r1) of a text row (index and out at line r0, a screen line apart)
// and cells [c0, c1) only.
using IndexedFn = void (*)(const uint8_t* index, int r0, int r1, const TextRow& row, const uint32_t pal[16],
                           uint32_t* out, int c0, int c1);

constexpr int LINE_BYTES = SCREEN_W / 8;  // of one plane

// The colour numbers of line y's pixels, from the four planes.
void line_indices(const Machine& m, int y, uint8_t* out) {
  const uint8_t* p0 = m.plane[0] + y * LINE_BYTES;
  const uint8_t* p1 = m.plane[1] + y * LINE_BYTES;
  const uint8_t* p2 = m.plane[2] + y * LINE_BYTES;
  const uint8_t* p3 = m.plane[3] + y * LINE_BYTES;
  for (int c = 0; c < LINE_BYTES; ++c) {
    const uint64_t index = SPREAD.v[p0[c]] | SPREAD.v[p1[c]] << 1 | SPREAD.v[p2[c]] << 2 | SPREAD.v[p3[c]] << 3;
    std::memcpy(out + c * 8, &index, 8);
  }
}

void compose_indexed_portable(const uint8_t* index_bytes, int r0, int r1, const TextRow& row, const uint32_t pal[16],
                              uint32_t* out, int c0, int c1) {
  uint32_t colors[17];
  std::memcpy(colors, pal, 16 * sizeof *pal);
  for (int r = r0; r < r1; ++r, index_bytes += SCREEN_W, out += SCREEN_W)
    for (int c = c0; c < c1; ++c) {
      uint64_t index;
      std::memcpy(&index, index_bytes + c * 8, 8);
      const uint64_t text = MASK_BYTES.v[text_mask(row, c, r)];
      index = (index & ~text) | (TEXT_INDEX & text);
      colors[16] = text_color(row, c);
#pragma GCC unroll 8
      for (int i = 0; i < 8; ++i) out[c * 8 + i] = colors[(index >> (8 * i)) & 31];
    }
}

void compose_line_portable(const Machine& m, int y, const TextRow& row, const uint32_t pal[16], uint32_t* out) {
  uint8_t index[SCREEN_W] = {};  // colour 0 while the graphics are off
  if (m.graphics_display) line_indices(m, y, index);
  compose_indexed_portable(index, y & 15, (y & 15) + 1, row, pal, out, 0, TEXT_COLS);
}

#ifdef TORVA_COMPOSE_AVX2
// Lane i of TEXT_LANES[b] is all ones where bit i of b is set.
struct TextLanes {
  alignas(32) uint32_t v[256][8];
  constexpr TextLanes() : v() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) v[b][i] = (b & (1 << i)) ? 0xFFFFFFFFu : 0;
  }
};
constexpr TextLanes TEXT_LANES;

// Eight pixels of colour numbers 0..15 (one a lane): two 8-entry permutes
// look the colours up, the cell's text colour goes over them.
__attribute__((target("avx2"), always_inline)) inline void put_eight(__m256i index, __m256i pal_lo, __m256i pal_hi,
                                                                   const TextRow& row, int c, int r, uint32_t* out) {
    const __m256 lo = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pal_lo, index));
    const __m256 hi = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(pal_hi, index));
    const __m256 shown = _mm256_blendv_ps(lo, hi, _mm256_castsi256_ps(_mm256_slli_epi32(index, 28)));
    const __m256 text = _mm256_load_ps(reinterpret_cast<const float*>(TEXT_LANES.v[text_mask(row, c, r)]));
    const __m256 color = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(text_color(row, c))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_castps_si256(_mm256_blendv_ps(shown, color, text)));
}

// Eight pixels a step: a column's four plane bytes go to every lane, each
// lane picks its bit, and two 8-entry permutes look the colours up.
__attribute__((target("avx2"))) void compose_line_avx2(const Machine& m, int y, const TextRow& row,
                                                      const uint32_t pal[16], uint32_t* out) {
  const int r = y & 15;
  const int base = y * 80;
  // The line's plane bytes, one 32-bit word a column: blue in the low byte.
  alignas(16) uint32_t columns[TEXT_COLS];
  if (m.graphics_display) {
    for (int c = 0; c < TEXT_COLS; c += 16) {
      const auto load = [&](int p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.plane[p] + base + c)); };
      const __m128i b0 = load(0), b1 = load(1), b2 = load(2), b3 = load(3);
      const __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
      const __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
      auto* dst = reinterpret_cast<__m128i*>(columns + c);
      _mm_store_si128(dst, _mm_unpacklo_epi16(lo01, lo23));
      _mm_store_si128(dst + 1, _mm_unpackhi_epi16(lo01, lo23));
      _mm_store_si128(dst + 2, _mm_unpacklo_epi16(hi01, hi23));
      _mm_store_si128(dst + 3, _mm_unpackhi_epi16(hi01, hi23));
    }
  } else {
    std::memset(columns, 0, sizeof columns);  // colour 0, shown black
  }
  const __m256i shr = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i ones = _mm256_set1_epi32(0x01010101);
  __m256i gather = _mm256_set1_epi32(0x01020408);  // bits at 0, 8, 16, 24 -> colour number at 24
  asm("" : "+x"(gather));  // one multiply beats the compiler's six shifts and adds
  const __m256i pal_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal));
  const __m256i pal_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal + 8));
  for (int c = 0; c < TEXT_COLS; ++c, out += 8) {
    const __m256i bits = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(columns[c])), shr), ones);
    const __m256i index = _mm256_srli_epi32(_mm256_mullo_epi32(bits, gather), 24);
    put_eight(index, pal_lo, pal_hi, row, c, r, out);
  }
}

// Eight pixels a step from their colour numbers.
__attribute__((target("avx2"))) void compose_indexed_avx2(const uint8_t* index_bytes, int r0, int r1,
                                                         const TextRow& row, const uint32_t pal[16], uint32_t* out,
                                                         int c0, int c1) {
  const __m256i pal_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal));
  const __m256i pal_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal + 8));
  for (int r = r0; r < r1; ++r, index_bytes += SCREEN_W, out += SCREEN_W)
    for (int c = c0; c < c1; ++c) {
      const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index_bytes + c * 8)));
      put_eight(index, pal_lo, pal_hi, row, c, r, out + c * 8);
    }
}

#define TORVA_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
// Every lane: the zero-masked forms, whose plain ones GCC 12 warns of for
// their own placeholders.
constexpr __mmask16 ALL = 0xFFFF;

// The AVX-512 path keeps each 64 pixels' colour numbers (a group of cells'
// line) in its own order: byte 4j + q is pixel 16q + j, so that a plain
// 64-byte load, shifted right by 8q, has in each 32-bit lane's low four bits
// the colour number a 16-lane table lookup takes, of sixteen pixels in a row:
// no widening of bytes to lanes as it composes.
TORVA_AVX512 void line_indices_avx512(const Machine& m, int y, uint8_t* out) {
  // A plane's eight bytes read as a mask have pixel p in bit p ^ 7 (the
  // leftmost pixel is each byte's top bit). Byte 4j + q of the result is
  // then bit (16q + j) ^ 7: for each lane of 16 bytes, four whole 32-bit
  // words of one permute, turned by one in-lane shuffle.
  const __m512i words = _mm512_setr_epi32(1, 5, 9, 13, 0, 4, 8, 12, 3, 7, 11, 15, 2, 6, 10, 14);
  const __m512i bytes = _mm512_maskz_broadcast_i32x4(ALL, _mm_setr_epi8(3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13, 0, 4, 8, 12));
  const __m512i one = _mm512_set1_epi8(1), two = _mm512_set1_epi8(2), four = _mm512_set1_epi8(4),
                eight = _mm512_set1_epi8(8);
  const size_t at = static_cast<size_t>(y) * LINE_BYTES;
  for (int g = 0; g < TEXT_COLS; g += GROUP, out += GROUP * 8) {
    __m512i index = _mm512_maskz_mov_epi8(_cvtu64_mask64(load64(m.plane[0] + at + g)), one);
    index = _mm512_mask_add_epi8(index, _cvtu64_mask64(load64(m.plane[1] + at + g)), index, two);
    index = _mm512_mask_add_epi8(index, _cvtu64_mask64(load64(m.plane[2] + at + g)), index, four);
    index = _mm512_mask_add_epi8(index, _cvtu64_mask64(load64(m.plane[3] + at + g)), index, eight);
    _mm512_storeu_si512(out, _mm512_shuffle_epi8(_mm512_maskz_permutexvar_epi32(ALL, words, index), bytes));
  }
}

// Sixteen pixels: their colour numbers (the low four bits of each lane)
// looked up, the text colour over them where the mask's bit is set.
TORVA_AVX512 __attribute__((always_inline)) inline void put_sixteen(uint32_t* out, __m512i numbers, __m512i colours,
                                                                    uint32_t mask, __m512i ink) {
  _mm512_storeu_si512(out, _mm512_mask_mov_epi32(_mm512_maskz_permutexvar_epi32(ALL, numbers, colours), _cvtu32_mask16(mask), ink));
}

// A group of eight cells (64 pixels) at a time, all 16 lines of it, c0 and
// c1 whole groups: the masks are made from the kept glyph lines and the
// attributes as they are used, sixteen pixels' colours are one 16-lane
// lookup of their colour numbers, and the text colour goes over them under
// the mask. The cells' colours stay in registers for the group's 16 lines.
TORVA_AVX512 void compose_indexed_avx512(const uint8_t* index_bytes, int r0, int r1, const TextRow& row,
                                         const uint32_t pal[16], uint32_t* out, int c0, int c1) {
  const __m512i colours = _mm512_loadu_si512(pal), text = _mm512_load_si512(TEXT_RGB.v);
  // Lanes 0..7 of quarter q show cell 2q, lanes 8..15 cell 2q + 1.
  const __m512i two_cells = _mm512_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m512i next_two = _mm512_set1_epi32(2);
  for (int c = c0; c < c1; c += GROUP) {
    const uint64_t attr = row.attrs[c / GROUP];
    const GroupBits bits = group_bits(attr);
    const __m512i cell_rgb =
        _mm512_maskz_permutexvar_epi32(ALL, _mm512_maskz_cvtepu8_epi32(ALL, _mm_cvtsi64_si128(static_cast<long long>(group_colors(attr)))), text);
    const __m512i ink0 = _mm512_maskz_permutexvar_epi32(ALL, two_cells, cell_rgb);
    const __m512i ink1 = _mm512_maskz_permutexvar_epi32(ALL, _mm512_add_epi32(two_cells, next_two), cell_rgb);
    const __m512i ink2 = _mm512_maskz_permutexvar_epi32(ALL, _mm512_add_epi32(two_cells, _mm512_add_epi32(next_two, next_two)), cell_rgb);
    const __m512i ink3 = _mm512_maskz_permutexvar_epi32(ALL, 
        _mm512_add_epi32(two_cells, _mm512_add_epi32(next_two, _mm512_add_epi32(next_two, next_two))), cell_rgb);
    const uint8_t(*glyph)[GROUP] = row.glyph[c / GROUP];
    for (int r = r0; r < r1; ++r) {
      const uint64_t mask = group_line(bits, load64(glyph[r]), r);
      const __m512i index = _mm512_loadu_si512(index_bytes + static_cast<size_t>(r) * SCREEN_W + c * 8);
      uint32_t* at = out + static_cast<size_t>(r) * SCREEN_W + c * 8;
      put_sixteen(at, index, colours, static_cast<uint32_t>(mask & 0xFFFF), ink0);
      put_sixteen(at + 16, _mm512_maskz_srli_epi32(ALL, index, 8), colours, static_cast<uint32_t>(mask >> 16 & 0xFFFF), ink1);
      put_sixteen(at + 32, _mm512_maskz_srli_epi32(ALL, index, 16), colours, static_cast<uint32_t>(mask >> 32 & 0xFFFF), ink2);
      put_sixteen(at + 48, _mm512_maskz_srli_epi32(ALL, index, 24), colours, static_cast<uint32_t>(mask >> 48), ink3);
    }
  }
}
#endif

constexpr size_t ROW_TEXT_BYTES = TEXT_COLS * 2;  // one row of one text plane

// Cells [first, last) of a text row.
struct CellSpan {
  int first, last;
  bool empty() const { return first >= last; }
};

// The cells from the first to the last whose code or attribute words differ
// from those kept: four cells a 64-bit word, so a row is 40 loads a side.
CellSpan changed_cells(const uint8_t* code, const uint8_t* attr, const uint8_t* now_code, const uint8_t* now_attr) {
  constexpr int WORDS = static_cast<int>(ROW_TEXT_BYTES / 8);
  int first = -1, last = -1;
  uint64_t first_diff = 0, last_diff = 0;
  for (int w = 0; w < WORDS; ++w) {
    uint64_t a, b, c, d;
    std::memcpy(&a, code + w * 8, 8);
    std::memcpy(&b, now_code + w * 8, 8);
    std::memcpy(&c, attr + w * 8, 8);
    std::memcpy(&d, now_attr + w * 8, 8);
    const uint64_t diff = (a ^ b) | (c ^ d);
    if (diff == 0) continue;
    if (first < 0) first = w, first_diff = diff;
    last = w, last_diff = diff;
  }
  if (first < 0) return {0, 0};
  // A cell is two bytes; on a big-endian machine, the words' whole cells.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return {first * 4, last * 4 + 4};
#endif
  const auto low_cell = [](uint64_t d) {
    int k = 0;
    while (!(d & 0xFFFF)) d >>= 16, ++k;
    return k;
  };
  const auto high_cell = [](uint64_t d) {
    int k = 3;
    while (!(d >> 48)) d <<= 16, --k;
    return k;
  };
  return {first * 4 + low_cell(first_diff), last * 4 + high_cell(last_diff) + 1};
}

// Row cy of the kept text and of text memory.
struct RowText {
  const uint8_t *code, *attr, *now_code, *now_attr;
};

inline RowText row_text(const uint8_t* kept, const Machine& m, int cy) {
  const uint8_t* code = kept + cy * 2 * ROW_TEXT_BYTES;
  return {code, code + ROW_TEXT_BYTES, m.text_code + cell_offset(0, cy), m.text_attr + cell_offset(0, cy)};
}

// Of the rows whose bits are set in look, bit cy set: text row cy differs
// from the one kept (two planes' rows a row, code then attribute), and
// spans[cy] its changed cells. A row is one pass without branches, which
// the compiler makes vector loads of, as wide as the caller's target
// allows; the cells only of the rows that differ.
__attribute__((always_inline)) inline uint32_t changed_rows(const uint8_t* kept, const Machine& m, uint32_t look,
                                                            CellSpan spans[]) {
  constexpr int WORDS = static_cast<int>(ROW_TEXT_BYTES / 8);
  uint32_t rows = 0;
  for (int cy = 0; cy < TEXT_ROWS; ++cy) {
    if ((look >> cy & 1) == 0) continue;
    const RowText t = row_text(kept, m, cy);
    uint64_t any = 0;
    for (int w = 0; w < WORDS; ++w)
      any |= (load64(t.code + w * 8) ^ load64(t.now_code + w * 8)) | (load64(t.attr + w * 8) ^ load64(t.now_attr + w * 8));
    rows |= uint32_t{any != 0} << cy;
  }
  for (uint32_t left = rows; left != 0; left &= left - 1) {
    const int cy = __builtin_ctz(left);
    const RowText t = row_text(kept, m, cy);
    spans[cy] = changed_cells(t.code, t.attr, t.now_code, t.now_attr);
  }
  return rows;
}

uint32_t changed_rows_portable(const uint8_t* kept, const Machine& m, uint32_t look, CellSpan spans[]) {
  return changed_rows(kept, m, look, spans);
}

#ifdef TORVA_COMPOSE_AVX2
__attribute__((target("avx2"))) uint32_t changed_rows_avx2(const uint8_t* kept, const Machine& m, uint32_t look,
                                                           CellSpan spans[]) {
  return changed_rows(kept, m, look, spans);
}

// A row's 160 bytes a plane as two 64-byte compares and one of 32, each a
// bit a byte that differs: the changed cells are where the first and the
// last bit set lie.
TORVA_AVX512 uint32_t changed_rows_avx512(const uint8_t* kept, const Machine& m, uint32_t look, CellSpan spans[]) {
  static_assert(ROW_TEXT_BYTES == 160, "two 64-byte steps and one of 32");
  const auto wide = [](const uint8_t* a, const uint8_t* b, int at) TORVA_AVX512 {
    return _cvtmask64_u64(_mm512_cmpneq_epi8_mask(_mm512_loadu_si512(a + at), _mm512_loadu_si512(b + at)));
  };
  const auto narrow = [](const uint8_t* a, const uint8_t* b) TORVA_AVX512 {
    return _cvtmask32_u32(_mm256_cmpneq_epi8_mask(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 128)),
                                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 128))));
  };
  uint32_t rows = 0;
  for (; look != 0; look &= look - 1) {
    const int cy = __builtin_ctz(look);
    const RowText t = row_text(kept, m, cy);
    const uint64_t d0 = wide(t.code, t.now_code, 0) | wide(t.attr, t.now_attr, 0);
    const uint64_t d1 = wide(t.code, t.now_code, 64) | wide(t.attr, t.now_attr, 64);
    const uint32_t d2 = narrow(t.code, t.now_code) | narrow(t.attr, t.now_attr);
    if ((d0 | d1 | d2) == 0) continue;
    rows |= 1u << cy;
    const int first = d0 ? __builtin_ctzll(d0) : d1 ? 64 + __builtin_ctzll(d1) : 128 + __builtin_ctz(d2);
    const int last = d2 ? 159 - __builtin_clz(d2) : d1 ? 127 - __builtin_clzll(d1) : 63 - __builtin_clzll(d0);
    spans[cy] = {first / 2, last / 2 + 1};
  }
  return rows;
}
#endif

using ChangedRowsFn = uint32_t (*)(const uint8_t* kept, const Machine& m, uint32_t look, CellSpan spans[]);

// The colour numbers of line y's pixels, from the four planes, in the order
// the path's indexed function reads them.
using IndicesFn = void (*)(const Machine& m, int y, uint8_t* out);

struct Paths {
  LineFn line;
  IndexedFn indexed;
  ChangedRowsFn changed_rows;
  IndicesFn indices;
  bool masks;  // indexed reads the row's prepared masks and ink
};

constexpr Paths PORTABLE{compose_line_portable, compose_indexed_portable, changed_rows_portable, line_indices, true};

#ifdef TORVA_COMPOSE_AVX2
// Asked of the processor at the first composition, not by a start-up
// constructor as __builtin_cpu_supports has it: a run that never composes
// (headless) never asks, and each question costs a trap in a virtual machine.
struct Cpu {
  bool avx2 = false, avx512 = false;
};

Cpu ask_cpu() {
  Cpu cpu;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return cpu;
  // The wide registers need the system to keep them too: XCR0 bits 1, 2
  // for AVX, and 5..7 (the masks and the 512-bit halves) for AVX-512.
  if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return cpu;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if ((xcr0 & 6) != 6 || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return cpu;
  cpu.avx2 = (b & bit_AVX2) != 0;
  cpu.avx512 = cpu.avx2 && (xcr0 & 0xE0) == 0xE0 && (b & bit_AVX512F) && (b & bit_AVX512BW) && (b & bit_AVX512VL);
  return cpu;
}

const Cpu& cpu() {
  static const Cpu asked = ask_cpu();
  return asked;
}
#endif

}  // namespace

bool compose_path_available(ComposePath path) {
#ifdef TORVA_COMPOSE_AVX2
  if (path == ComposePath::avx512) return cpu().avx512;
  if (path == ComposePath::avx2) return cpu().avx2;
#endif
  return path == ComposePath::best || path == ComposePath::portable;
}

namespace {

// The paths of a way of composing; portable where the processor lacks it.
Paths paths_of(ComposePath path) {
#ifdef TORVA_COMPOSE_AVX2
  if (path == ComposePath::best) path = cpu().avx512 ? ComposePath::avx512 : ComposePath::avx2;
  if (path == ComposePath::avx512 && cpu().avx512)
    return {compose_line_avx2, compose_indexed_avx512, changed_rows_avx512, line_indices_avx512, false};
  if (path == ComposePath::avx2 && cpu().avx2)
    return {compose_line_avx2, compose_indexed_avx2, changed_rows_avx2, line_indices, true};
#endif
  (void)path;
  return PORTABLE;
}

const Paths& fast_paths() {
  static const Paths paths = paths_of(ComposePath::best);
  return paths;
}

void compose_rows(const Paths& p, const Machine& m, const TextRow& row, int cy, const uint32_t pal[16], uint32_t* out) {
  for (int y = cy * 16; y < cy * 16 + 16; ++y) p.line(m, y, row, pal, out + y * SCREEN_W);
}

void compose_with(const Paths& p, const Machine& m, uint32_t* out) {
  uint32_t pal[16];
  shown_palette(m, pal);
  TextRow row;
  for (int cy = 0; cy < TEXT_ROWS; ++cy) {
    prepare_text_row(m, cy, 0, TEXT_COLS, nullptr, row);
    compose_rows(p, m, row, cy, pal, out);
  }
}

}  // namespace

void compose_frame(const Machine& m, uint32_t* out) { compose_with(fast_paths(), m, out); }

void compose_frame_portable(const Machine& m, uint32_t* out) { compose_with(PORTABLE, m, out); }

constexpr size_t BAND_PLANE_BYTES = 16 * LINE_BYTES;  // one text row's lines of one plane

namespace {
constexpr std::align_val_t LINE{64};

// n Ts on a 64-byte boundary (all of them plain bytes), left unset: for
// what the first update writes whole before anything reads it.
template <class T>
T* unset_block(size_t n) {
  return static_cast<T*>(::operator new[](n * sizeof(T), LINE));
}
// The same, zeroed.
template <class T>
T* zeroed_block(size_t n) {
  T* p = unset_block<T>(n);
  std::memset(p, 0, n * sizeof(T));
  return p;
}
}  // namespace

void Composer::Free::operator()(void* p) const { ::operator delete[](p, LINE); }

Composer::Composer(ComposePath path)
    : path_(path),
      text_(zeroed_block<uint8_t>(2 * TEXT_ROWS * ROW_TEXT_BYTES)),
      // The planes kept, the colour numbers and the frame: an update that
      // is not valid_ copies, makes and composes every byte of them first
      // (1.4 MB not zeroed at every start for nothing).
      planes_(unset_block<uint8_t>(PLANE_COUNT * SCREEN_H * LINE_BYTES)),
      index_(unset_block<uint8_t>(SCREEN_W * SCREEN_H)),
      rows_(zeroed_block<TextRow>(TEXT_ROWS)),
      own_(unset_block<uint32_t>(SCREEN_W * SCREEN_H)),
      frame_(own_.get()) {}

Composer::~Composer() = default;

void Composer::keep_frame_in(uint32_t* pixels) {
  valid_ = false;
  if (pixels != nullptr) {
    own_.reset();
    frame_ = pixels;
    return;
  }
  if (!own_) own_.reset(unset_block<uint32_t>(SCREEN_W * SCREEN_H));
  frame_ = own_.get();
}

Composer::Rows Composer::update(const Machine& m) {
  const Paths p = path_ == ComposePath::best ? fast_paths() : paths_of(path_);
  // The colours are made again only when a register or the display flag
  // changed (and all is composed again only when a colour shown did).
  uint32_t pal[16];
  const bool registers_changed = !valid_ || m.graphics_display != display_ ||
                                 std::memcmp(m.palette, registers_, sizeof registers_) != 0;
  if (registers_changed) {
    shown_palette(m, pal);
    std::memcpy(registers_, m.palette, sizeof registers_);
  } else {
    std::memcpy(pal, pal_, sizeof pal);
  }
  // Beyond the console's text writes, something changed: the planes are
  // compared band by band with what the colour numbers were made from.
  const uint64_t other = m.generation - m.text_touches;
  const bool look_at_planes = !valid_ || other != other_touches_;
  const bool all = !valid_ || m.graphics_display != display_ || std::memcmp(pal, pal_, sizeof pal) != 0;
  Rows changed{SCREEN_H, 0};
  // The rows the console wrote since the last update are compared with
  // those kept; every row, after text was touched without saying where,
  // after any other change, or when nothing was announced at all (text
  // memory written behind the console's back).
  constexpr uint32_t EVERY_ROW = (1u << TEXT_ROWS) - 1;
  const bool marked = valid_ && machine_ == &m && other == other_touches_ && m.generation != generation_ &&
                      m.text_touches >= text_touches_ && m.text_touched_anywhere <= text_touches_;
  uint32_t look = marked ? 0 : EVERY_ROW;
  if (marked)
    for (int cy = 0; cy < TEXT_ROWS; ++cy) look |= uint32_t{m.text_row_touches[cy] > text_touches_} << cy;
  CellSpan spans[TEXT_ROWS];
  const uint32_t rows = valid_ ? p.changed_rows(text_.get(), m, look, spans) : EVERY_ROW;
  // The rows to look at: those whose text changed, unless every row is.
  for (uint32_t left = all || look_at_planes ? EVERY_ROW : rows; left != 0; left &= left - 1) {
    const int cy = __builtin_ctz(left);
    uint8_t* code = text_.get() + cy * 2 * ROW_TEXT_BYTES;
    uint8_t* attr = code + ROW_TEXT_BYTES;
    const uint8_t* now_code = m.text_code + cell_offset(0, cy);
    const uint8_t* now_attr = m.text_attr + cell_offset(0, cy);
    const CellSpan text = !valid_ ? CellSpan{0, TEXT_COLS} : (rows >> cy & 1) != 0 ? spans[cy] : CellSpan{0, 0};
    if (!text.empty()) {
      const size_t from = static_cast<size_t>(text.first) * 2, len = static_cast<size_t>(text.last - text.first) * 2;
      prepare_text_row(m, cy, text.first, text.last, valid_ ? code : nullptr, rows_[cy], p.masks);
      std::memcpy(code + from, now_code + from, len);
      std::memcpy(attr + from, now_attr + from, len);
    }
    bool planes_changed = false;
    if (look_at_planes) {
      const size_t at = static_cast<size_t>(cy) * BAND_PLANE_BYTES;
      for (int k = 0; k < PLANE_COUNT; ++k) {
        uint8_t* kept = planes_.get() + k * SCREEN_H * LINE_BYTES + at;
        if (valid_ && std::memcmp(kept, m.plane[k] + at, BAND_PLANE_BYTES) == 0) continue;
        std::memcpy(kept, m.plane[k] + at, BAND_PLANE_BYTES);
        planes_changed = true;
      }
      if (planes_changed)
        for (int y = cy * 16; y < cy * 16 + 16; ++y) p.indices(m, y, index_.get() + y * SCREEN_W);
    }
    if (!all && text.empty() && !planes_changed) continue;
    // Only the groups of cells whose text changed, unless their pixels
    // below did (a cell composed again is as it was if nothing of it changed).
    const CellSpan cells = all || planes_changed ? CellSpan{0, TEXT_COLS}
                                                 : CellSpan{text.first / GROUP * GROUP, (text.last + GROUP - 1) / GROUP * GROUP};
    const size_t at = static_cast<size_t>(cy) * 16 * SCREEN_W;
    p.indexed(index_.get() + at, 0, 16, rows_[cy], pal, frame_ + at, cells.first, cells.last);
    changed.first = std::min(changed.first, cy * 16);
    changed.last = cy * 16 + 16;
  }
  valid_ = true;
  machine_ = &m;
  generation_ = m.generation;
  text_touches_ = m.text_touches;
  other_touches_ = other;
  display_ = m.graphics_display;
  std::memcpy(pal_, pal, sizeof pal);
  if (changed.empty()) return Rows{};
  return changed;
}

}  // namespace machine
