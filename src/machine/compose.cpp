// The monitor: text screen over graphics screen, as the PC-98 shows them.
// Blink is not shown: the game never sets it and a still frame has no phase.
#include "machine/compose.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/font.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define TORVA_COMPOSE_AVX2 1
#endif

namespace machine {

uint32_t text_rgb(int color) {
  return ((color & 2) ? 0xFF0000u : 0) | ((color & 4) ? 0x00FF00u : 0) | ((color & 1) ? 0x0000FFu : 0);
}

uint32_t palette_rgb(const Machine& m, int i) {
  uint32_t rgb = 0;
  for (int ch = 0; ch < 3; ++ch) {
    // The registers are four bits wide.
    unsigned v = m.palette[i][ch] > 15 ? 15u : m.palette[i][ch];
    rgb = rgb << 8 | v * 17;
  }
  return rgb;
}

// One text row, prepared once for its 16 pixel lines: per cell and line the
// pixels that show the text colour (MSB leftmost), and that colour.
struct TextRow {
  alignas(16) uint8_t mask[TEXT_COLS][16];
  uint32_t color[TEXT_COLS];
};

namespace {

// Where a cell's 16 glyph lines come from: every stride-th byte from glyph.
struct CellGlyph {
  const uint8_t* glyph;  // null: a secret cell, shows no text
  int stride;
  bool right;  // full-width right half: glyph + 1 (the pair's base is glyph)
  uint8_t vline, invert, underline;
};

CellGlyph cell_glyph(const Machine& m, int cx, int cy) {
  const int o = cell_offset(cx, cy);
  const uint8_t lo = m.text_code[o], hi = m.text_code[o + 1], attr = m.text_attr[o];
  CellGlyph g{nullptr, 1, false, 0, 0, 0};
  if (!(attr & ATTR_VISIBLE)) return g;  // secret
  // Each half of a full-width character comes from its own cell's word, so
  // a character split by a later write shows only the half that is left.
  if (hi == 0) {
    g.glyph = font::halfwidth(lo);
  } else {
    g.stride = 2;
    g.right = (lo & 0x80) != 0;
    g.glyph = font::fullwidth(static_cast<uint8_t>(g.right ? (lo & 0x7F) + 0x20 : lo + 0x20), hi);
  }
  g.vline = (attr & ATTR_VLINE) ? 0x80 : 0;
  g.invert = (attr & ATTR_REVERSE) ? 0xFF : 0;
  g.underline = (attr & ATTR_UNDERLINE) ? 0xFF : 0;
  return g;
}

}  // namespace

void cell_mask(const Machine& m, int x, int y, uint8_t mask[16]) {
  const CellGlyph g = cell_glyph(m, x, y);
  if (g.glyph == nullptr) {
    std::memset(mask, 0, 16);
    return;
  }
  const uint8_t* glyph = g.glyph + (g.right ? 1 : 0);
  for (int r = 0; r < 16; ++r) mask[r] = static_cast<uint8_t>((glyph[r * g.stride] | g.vline) ^ g.invert);
  if (g.underline) mask[15] = static_cast<uint8_t>(0xFF ^ g.invert);
}

namespace {

void prepare_text_row_portable(const Machine& m, int cy, int c0, int c1, TextRow& row) {
  for (int cx = c0; cx < c1; ++cx) {
    row.color[cx] = text_rgb(attr_color(m.text_attr[cell_offset(cx, cy)]));
    cell_mask(m, cx, cy, row.mask[cx]);
  }
}

#ifdef TORVA_COMPOSE_AVX2
// A cell's 16 lines in one register: full-width halves are every other
// byte of the pair's 32, picked with one shuffle per 16.
__attribute__((target("ssse3"))) void prepare_text_row_ssse3(const Machine& m, int cy, int c0, int c1, TextRow& row) {
  const __m128i even = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i odd = _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i last = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1);
  for (int cx = c0; cx < c1; ++cx) {
    row.color[cx] = text_rgb(attr_color(m.text_attr[cell_offset(cx, cy)]));
    auto* mask = reinterpret_cast<__m128i*>(row.mask[cx]);
    const CellGlyph g = cell_glyph(m, cx, cy);
    if (g.glyph == nullptr) {
      _mm_store_si128(mask, _mm_setzero_si128());
      continue;
    }
    __m128i lines;
    if (g.stride == 1) {
      lines = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g.glyph));
    } else {
      const __m128i pick = g.right ? odd : even;
      const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.glyph)), pick);
      const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(g.glyph + 16)), pick);
      lines = _mm_unpacklo_epi64(a, b);
    }
    lines = _mm_or_si128(lines, _mm_set1_epi8(static_cast<char>(g.vline)));
    if (g.underline) lines = _mm_or_si128(lines, last);
    _mm_store_si128(mask, _mm_xor_si128(lines, _mm_set1_epi8(static_cast<char>(g.invert))));
  }
}
#endif

// The 16 colours the graphics screen shows; all black while it is off.
void shown_palette(const Machine& m, uint32_t pal[16]) {
  for (int i = 0; i < 16; ++i) pal[i] = m.graphics_display ? palette_rgb(m, i) : 0;
}

// Byte i (leftmost pixel first) of SPREAD[b] is bit 7 - i of b: one plane
// byte as eight pixels' bits, so four planes OR into eight colour numbers;
// with FILL = 0xFF, the bytes of a text mask.
template <uint8_t FILL>
struct Spread {
  uint64_t v[256];
  constexpr Spread() : v() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) v[b] |= uint64_t{FILL} << (8 * i);
  }
};
constexpr Spread<1> SPREAD;
constexpr Spread<0xFF> MASK_BYTES;

// Colour numbers 0..15 are the palette's; 16 stands for the cell's text colour.
constexpr uint64_t TEXT_INDEX = 0x1010101010101010;

using LineFn = void (*)(const Machine& m, int y, const TextRow& row, const uint32_t pal[16], uint32_t* out);
// The same from the line's colour numbers, one byte a pixel (r: the line
// within its text row), for the cells [c0, c1) only.
using IndexedFn = void (*)(const uint8_t* index, int r, const TextRow& row, const uint32_t pal[16], uint32_t* out,
                           int c0, int c1);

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

void compose_indexed_portable(const uint8_t* index_bytes, int r, const TextRow& row, const uint32_t pal[16],
                              uint32_t* out, int c0, int c1) {
  uint32_t colors[17];
  std::memcpy(colors, pal, 16 * sizeof *pal);
  for (int c = c0; c < c1; ++c) {
    uint64_t index;
    std::memcpy(&index, index_bytes + c * 8, 8);
    const uint64_t text = MASK_BYTES.v[row.mask[c][r]];
    index = (index & ~text) | (TEXT_INDEX & text);
    colors[16] = row.color[c];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) out[c * 8 + i] = colors[(index >> (8 * i)) & 31];
  }
}

void compose_line_portable(const Machine& m, int y, const TextRow& row, const uint32_t pal[16], uint32_t* out) {
  uint8_t index[SCREEN_W] = {};  // colour 0 while the graphics are off
  if (m.graphics_display) line_indices(m, y, index);
  compose_indexed_portable(index, y & 15, row, pal, out, 0, TEXT_COLS);
}

#ifdef TORVA_COMPOSE_AVX2
// Lane i of TEXT_LANES[b] is all ones where bit 7 - i of b is set.
struct TextLanes {
  alignas(32) uint32_t v[256][8];
  constexpr TextLanes() : v() {
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i) v[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0;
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
    const __m256 text = _mm256_load_ps(reinterpret_cast<const float*>(TEXT_LANES.v[row.mask[c][r]]));
    const __m256 color = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(row.color[c])));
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
__attribute__((target("avx2"))) void compose_indexed_avx2(const uint8_t* index_bytes, int r, const TextRow& row,
                                                         const uint32_t pal[16], uint32_t* out, int c0, int c1) {
  const __m256i pal_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal));
  const __m256i pal_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pal + 8));
  for (int c = c0; c < c1; ++c) {
    const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index_bytes + c * 8)));
    put_eight(index, pal_lo, pal_hi, row, c, r, out + c * 8);
  }
}
#endif

// Cells [c0, c1) of text row cy.
using PrepareFn = void (*)(const Machine& m, int cy, int c0, int c1, TextRow& row);

struct Paths {
  LineFn line;
  PrepareFn prepare;
  IndexedFn indexed;
};

#ifdef TORVA_COMPOSE_AVX2
// Asked of the processor at the first composition, not by a start-up
// constructor as __builtin_cpu_supports has it: a run that never composes
// (headless) never asks, and each question costs a trap in a virtual machine.
struct Cpu {
  bool ssse3 = false, avx2 = false;
};

Cpu ask_cpu() {
  Cpu cpu;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return cpu;
  cpu.ssse3 = (c & bit_SSSE3) != 0;
  // AVX2 needs the system to keep the wide registers too (XCR0 bits 1, 2).
  if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return cpu;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if ((xcr0 & 6) != 6) return cpu;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) cpu.avx2 = (b & bit_AVX2) != 0;
  return cpu;
}
#endif

Paths best_paths() {
#ifdef TORVA_COMPOSE_AVX2
  const Cpu cpu = ask_cpu();
  if (cpu.avx2) return {compose_line_avx2, prepare_text_row_ssse3, compose_indexed_avx2};
  if (cpu.ssse3) return {compose_line_portable, prepare_text_row_ssse3, compose_indexed_portable};
#endif
  return {compose_line_portable, prepare_text_row_portable, compose_indexed_portable};
}

const Paths& fast_paths() {
  static const Paths paths = best_paths();
  return paths;
}

constexpr Paths PORTABLE{compose_line_portable, prepare_text_row_portable, compose_indexed_portable};

void compose_rows(const Paths& p, const Machine& m, const TextRow& row, int cy, const uint32_t pal[16], uint32_t* out) {
  for (int y = cy * 16; y < cy * 16 + 16; ++y) p.line(m, y, row, pal, out + y * SCREEN_W);
}

void compose_with(const Paths& p, const Machine& m, uint32_t* out) {
  uint32_t pal[16];
  shown_palette(m, pal);
  TextRow row;
  for (int cy = 0; cy < TEXT_ROWS; ++cy) {
    p.prepare(m, cy, 0, TEXT_COLS, row);
    compose_rows(p, m, row, cy, pal, out);
  }
}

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

}  // namespace

void compose_frame(const Machine& m, uint32_t* out) { compose_with(fast_paths(), m, out); }

void compose_frame_portable(const Machine& m, uint32_t* out) { compose_with(PORTABLE, m, out); }

constexpr size_t BAND_PLANE_BYTES = 16 * LINE_BYTES;  // one text row's lines of one plane

Composer::Composer(bool portable)
    : portable_(portable),
      text_(new uint8_t[2 * TEXT_ROWS * ROW_TEXT_BYTES]),
      planes_(new uint8_t[PLANE_COUNT * SCREEN_H * LINE_BYTES]),
      index_(new uint8_t[SCREEN_W * SCREEN_H]),
      rows_(new TextRow[TEXT_ROWS]) {
  keep_frame_in(nullptr);
}

Composer::~Composer() = default;

void Composer::Free::operator()(uint32_t* p) const { std::free(p); }

void Composer::keep_frame_in(uint32_t* pixels) {
  valid_ = false;
  if (pixels != nullptr) {
    own_.reset();
    frame_ = pixels;
    return;
  }
  // Zeros that take no memory until composed (a fresh mapping).
  if (!own_) own_.reset(static_cast<uint32_t*>(std::calloc(SCREEN_W * SCREEN_H, sizeof(uint32_t))));
  if (!own_) throw std::bad_alloc();
  frame_ = own_.get();
}

Composer::Rows Composer::update(const Machine& m) {
  const Paths& p = portable_ ? PORTABLE : fast_paths();
  uint32_t pal[16];
  shown_palette(m, pal);
  // Beyond the console's text writes, something changed: the planes are
  // compared band by band with what the colour numbers were made from.
  const uint64_t other = m.generation - m.text_touches;
  const bool look_at_planes = !valid_ || other != other_touches_;
  const bool all = !valid_ || m.graphics_display != display_ || std::memcmp(pal, pal_, sizeof pal) != 0;
  Rows changed{SCREEN_H, 0};
  for (int cy = 0; cy < TEXT_ROWS; ++cy) {
    // Text memory is compared, not trusted to have been announced.
    uint8_t* code = text_.get() + cy * 2 * ROW_TEXT_BYTES;
    uint8_t* attr = code + ROW_TEXT_BYTES;
    const uint8_t* now_code = m.text_code + cell_offset(0, cy);
    const uint8_t* now_attr = m.text_attr + cell_offset(0, cy);
    const CellSpan text = valid_ ? changed_cells(code, attr, now_code, now_attr) : CellSpan{0, TEXT_COLS};
    if (!text.empty()) {
      const size_t from = static_cast<size_t>(text.first) * 2, len = static_cast<size_t>(text.last - text.first) * 2;
      std::memcpy(code + from, now_code + from, len);
      std::memcpy(attr + from, now_attr + from, len);
      p.prepare(m, cy, text.first, text.last, rows_[cy]);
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
        for (int y = cy * 16; y < cy * 16 + 16; ++y) line_indices(m, y, index_.get() + y * SCREEN_W);
    }
    if (!all && text.empty() && !planes_changed) continue;
    // Only the cells whose text changed, unless their pixels below did.
    const CellSpan cells = all || planes_changed ? CellSpan{0, TEXT_COLS} : text;
    for (int y = cy * 16; y < cy * 16 + 16; ++y)
      p.indexed(index_.get() + y * SCREEN_W, y & 15, rows_[cy], pal, frame_ + y * SCREEN_W, cells.first,
                cells.last);
    changed.first = std::min(changed.first, cy * 16);
    changed.last = cy * 16 + 16;
  }
  valid_ = true;
  other_touches_ = other;
  display_ = m.graphics_display;
  std::memcpy(pal_, pal, sizeof pal);
  if (changed.empty()) return Rows{};
  return changed;
}

}  // namespace machine
