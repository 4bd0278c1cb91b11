#include "frontend/terminal/term_cells.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "machine/compose.h"
#include "machine/marks.h"
#include "machine/textcodes.h"

namespace frontend::term {

using machine::TEXT_COLS;
using machine::TEXT_ROWS;

namespace {

constexpr char32_t UPPER_HALF = U'\u2580';
constexpr uint32_t BLACK = 0;

int mask_bits(const uint8_t mask[16]) {
  // Two words at a time, counted without the library call a build for any
  // x86-64 makes of popcount.
  uint64_t w[2];
  std::memcpy(w, mask, sizeof w);
  int n = 0;
  for (uint64_t v : w) {
    v -= (v >> 1) & 0x5555555555555555u;
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    n += static_cast<int>((v * 0x0101010101010101u) >> 56);
  }
  return n;
}

// Average colour of the graphics under pixel rows [row0, row0 + rows) of
// cell column x; black while the display is off.
uint32_t picture_average(const machine::Machine& m, const uint32_t pal[16], int x, int row0, int rows) {
  if (!m.graphics_display) return BLACK;
  // Most cells stand over one colour (a black panel, a block): each plane
  // all set or all clear in those lines.
  unsigned any[4] = {}, all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  for (int line = row0; line < row0 + rows; ++line)
    for (int p = 0; p < 4; ++p) {
      any[p] |= m.plane[p][line * 80 + x];
      all[p] &= m.plane[p][line * 80 + x];
    }
  int solid = 0;
  for (int p = 0; p < 4 && solid >= 0; ++p) {
    if (all[p] == 0xFF) solid |= 1 << p;
    else if (any[p] != 0) solid = -1;
  }
  if (solid >= 0) return pal[solid] & 0xFFFFFF;
  int count[16] = {};
  for (int line = row0; line < row0 + rows; ++line) {
    const int o = line * 80 + x;
    const unsigned b = m.plane[0][o], r = m.plane[1][o], g = m.plane[2][o], i = m.plane[3][o];
    for (int bit = 7; bit >= 0; --bit)
      ++count[((b >> bit) & 1) | (((r >> bit) & 1) << 1) | (((g >> bit) & 1) << 2) | (((i >> bit) & 1) << 3)];
  }
  unsigned sr = 0, sg = 0, sb = 0;
  for (int c = 0; c < 16; ++c) {
    sr += count[c] * (pal[c] >> 16);
    sg += count[c] * ((pal[c] >> 8) & 0xFF);
    sb += count[c] * (pal[c] & 0xFF);
  }
  const unsigned n = static_cast<unsigned>(rows * 8);
  return ((sr + n / 2) / n) << 16 | ((sg + n / 2) / n) << 8 | ((sb + n / 2) / n);
}

// What the right cell of a narrow box-drawing character shows so that its
// lines join the next character: its rightward arm. U+2500 + n for n =
// 0..4Bh: 'l' a light line, 'h' a heavy one, 's' the character itself, '.'
// nothing.
constexpr char BOX_RIGHT_ARM[] =
    "ss..ss..ss.."          // 2500..250B: ─ ━ │ ┃ and the dashes
    "lhlh...."              // 250C..2513: ┌┍┎┏ ┐┑┒┓
    "lhlh...."              // 2514..251B: └┕┖┗ ┘┙┚┛
    "lhlllhhh"              // 251C..2523: ├ .. ┣
    "........"              // 2524..252B: ┤ .. ┫
    "llhhllhh"              // 252C..2533: ┬ .. ┳
    "llhhllhh"              // 2534..253B: ┴ .. ┻
    "llhhllll"              // 253C..2543: ┼ .. ╃
    "hlhhhlhh";             // 2544..254B: ╄ .. ╋
static_assert(sizeof BOX_RIGHT_ARM - 1 == 0x4C);

char32_t box_continuation(char32_t c) {
  if (c < 0x2500 || c >= 0x2500 + sizeof BOX_RIGHT_ARM - 1) return U' ';
  switch (BOX_RIGHT_ARM[c - 0x2500]) {
    case 'l': return U'─';
    case 'h': return U'━';
    case 's': return c;
    default: return U' ';
  }
}

// A glyph the terminal has no character for, by how much of the cell it fills.
char32_t shade_of(int bits) {
  if (bits < 32) return U'░';
  if (bits < 64) return U'▒';
  if (bits < 112) return U'▓';
  return U'█';
}

struct Builder {
  const machine::Machine& m;
  const CellOptions& opt;
  uint32_t pal[16];
  // The picture's averages under each cell, when kept (ScreenCache).
  const ScreenCache::Averages* kept = nullptr;

  // The picture's average colour under cell (x, y): its upper half (part
  // 0), lower half (1) or whole (2).
  uint32_t average(int x, int y, int part) const {
    if (kept != nullptr) return (*kept)[y][x][part];
    return picture_average(m, pal, x, y * 16 + (part == 1 ? 8 : 0), part == 2 ? 16 : 8);
  }

  uint32_t enc(uint32_t rgb) const { return encode_color(rgb, opt.mode); }

  // The picture's colour at half-cell (x, row): in 256 colours dithered.
  uint32_t enc_half(uint32_t rgb, int x, int row) const {
    return opt.mode == ColorMode::COLOR256 ? dithered_256(rgb, x, row) : enc(rgb);
  }

  // A cell with no glyph pixels: the picture behind it, 80 x 50.
  Cell picture_cell(int x, int y) const {
    const uint32_t upper = enc_half(average(x, y, 0), x, 2 * y);
    const uint32_t lower = enc_half(average(x, y, 1), x, 2 * y + 1);
    if (upper == lower) return Cell{U' ', 0, lower, 1};
    return Cell{UPPER_HALF, upper, lower, 1};
  }

  // Glyph ch in the cell's colours: the text colour on the picture, or in
  // reverse video the picture on the text colour.
  Cell glyph_cell(int x, int y, char32_t ch, uint8_t width) const {
    const uint8_t attr = m.cell_attr(x, y);
    const uint32_t text = enc(machine::text_rgb(machine::attr_color(attr)));
    const uint32_t behind = enc(average(x, y, 2));
    if (attr & machine::ATTR_REVERSE) return Cell{ch, behind, text, width};
    return Cell{ch, text, behind, width};
  }

  // The cell by its pixels alone, when no character stands for it.
  Cell by_mask(int x, int y, const uint8_t mask[16], char32_t ch) const {
    const int bits = mask_bits(mask);
    if (bits == 0) return picture_cell(x, y);
    const uint32_t text = enc(machine::text_rgb(machine::attr_color(m.cell_attr(x, y))));
    if (bits == 128) return Cell{U' ', 0, text, 1};
    if (ch == 0) {
      // Drawn in the text colour whatever the reverse bit: the mask already
      // holds the inversion.
      return Cell{shade_of(bits), text, enc(average(x, y, 2)), 1};
    }
    return glyph_cell(x, y, ch, 1);
  }

  // Row y's cells; of a row built before, only those that columns from..to
  // of its text can have changed: a cell shows its own code and attribute
  // and its neighbour's (the two halves of a character, a box line carried
  // on), so the cells from one column before to one after are built again.
  void row(int y, Cell* out, int from = 0, int to = TEXT_COLS - 1) const {
    uint8_t mask[16], right_mask[16];
    for (int x = 0; x < TEXT_COLS; ++x) {
      const uint16_t w = m.cell_code(x, y);
      const uint8_t lo = w & 0xFF, hi = w >> 8;
      const bool wanted = x + 1 >= from && x <= to + 1;
      if (hi == 0) {
        if (!wanted) continue;
        machine::cell_mask(m, x, y, mask);
        char32_t ch = 0;
        if (lo > 0x20 && lo < 0x7F) ch = lo;
        else if (lo >= 0xA1 && lo <= 0xDF) ch = 0xFF61 + (lo - 0xA1);
        out[x] = by_mask(x, y, mask, ch);
        continue;
      }
      const bool partnered = !(lo & 0x80) && x + 1 < TEXT_COLS && m.cell_code(x + 1, y) == (w | 0x80);
      const char32_t c = partnered ? machine::jis_to_unicode(static_cast<uint8_t>(lo + 0x20), hi) : 0;
      if (c == 0) {
        // A half without its partner, or a code with no character.
        if (!wanted) continue;
        machine::cell_mask(m, x, y, mask);
        out[x] = by_mask(x, y, mask, 0);
        continue;
      }
      if (!wanted) {
        ++x;
        continue;
      }
      machine::cell_mask(m, x, y, mask);
      machine::cell_mask(m, x + 1, y, right_mask);
      if (mask_bits(mask) + mask_bits(right_mask) == 0) {  // "　": both halves show the picture
        out[x] = picture_cell(x, y);
        out[x + 1] = picture_cell(x + 1, y);
      } else if (machine::unicode_is_wide(c) || opt.ambiguous_wide) {
        out[x] = glyph_cell(x, y, c, 2);
        out[x + 1] = out[x];
        out[x + 1].width = 0;
      } else {
        // Shown one column wide: the right half carries a box line on, or
        // stands blank in the character's background.
        out[x] = glyph_cell(x, y, c, 1);
        const char32_t right = box_continuation(c);
        if (right != U' ') {
          out[x + 1] = glyph_cell(x + 1, y, right, 1);
        } else if (mask_bits(right_mask) == 0) {
          out[x + 1] = picture_cell(x + 1, y);
        } else {
          out[x + 1] = glyph_cell(x + 1, y, U' ', 1);
          out[x + 1].fg = 0;
        }
      }
      ++x;
    }
  }
};

void append_number(std::string& out, unsigned v) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += buf[--n];
}

void append_color(std::string& out, bool foreground, uint32_t c, ColorMode mode) {
  out += foreground ? "38;" : "48;";
  if (mode == ColorMode::TRUECOLOR) {
    out += "2;";
    append_number(out, c >> 16);
    out += ';';
    append_number(out, (c >> 8) & 0xFF);
    out += ';';
    append_number(out, c & 0xFF);
  } else {
    out += "5;";
    append_number(out, c & 0xFF);
  }
}

void move_to(std::string& out, Pen& pen, int x, int y, int ox, int oy) {
  if (pen.y == y && pen.x == x) return;
  if (pen.y == y && pen.x >= 0 && pen.x < x && x - pen.x <= 9) {
    out += "\x1b[";
    if (x - pen.x > 1) append_number(out, static_cast<unsigned>(x - pen.x));
    out += 'C';
  } else {
    out += "\x1b[";
    append_number(out, static_cast<unsigned>(y + oy + 1));
    out += ';';
    append_number(out, static_cast<unsigned>(x + ox + 1));
    out += 'H';
  }
  pen.x = x;
  pen.y = y;
}

void put_cell(std::string& out, const Cell& c, ColorMode mode, Pen& pen) {
  // A blank shows only its background.
  const bool need_fg = c.ch != U' ' && pen.fg != c.fg;
  const bool need_bg = pen.bg != c.bg;
  if (need_fg || need_bg) {
    out += "\x1b[";
    if (need_fg) append_color(out, true, c.fg, mode);
    if (need_fg && need_bg) out += ';';
    if (need_bg) append_color(out, false, c.bg, mode);
    out += 'm';
    if (need_fg) pen.fg = c.fg;
    if (need_bg) pen.bg = c.bg;
  }
  machine::append_utf8(out, c.ch);
  pen.x += c.width;
}

}  // namespace

namespace {

struct Lab {
  double l, a, b;
};

double lab_distance(const Lab& p, const Lab& q) {
  return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// sRGB (D65) to CIELAB.
Lab to_lab(uint32_t rgb) {
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) {
      const double c = v / 255.0;
      t[v] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  const double r = linear[rgb >> 16 & 0xFF], g = linear[(rgb >> 8) & 0xFF], b = linear[rgb & 0xFF];
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return Lab{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

constexpr int FIRST = 16, ENTRIES = 240;  // the cube and the grey ramp

const std::array<Lab, ENTRIES>& table_lab() {
  static const std::array<Lab, ENTRIES> table = [] {
    std::array<Lab, ENTRIES> t{};
    for (int i = 0; i < ENTRIES; ++i) t[i] = to_lab(rgb_of_256(static_cast<uint8_t>(FIRST + i)));
    return t;
  }();
  return table;
}

// The 2 x 2 ordered dither: which quarter of the cells turns first.
constexpr int BAYER2[2][2] = {{0, 2}, {3, 1}};
constexpr double NOISE_WEIGHT = 0.15;

// Quarter `level` of the way from a to b, as the eye averages a 2 x 2 patch
// of terminal cells (the same sum the picture's own averages are).
uint32_t mix_rgb(uint32_t a, uint32_t b, int level) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>((ca * (4 - level) + cb * level + 2) / 4) << shift;
  }
  return out;
}

struct Choice {
  uint8_t nearest = 16;
  Dither256 dither;
};

Choice choose(uint32_t rgb) {
  const Lab c = to_lab(rgb);
  const auto& t = table_lab();
  // The few nearest entries: the first is the colour alone; a mix of two of
  // them may come nearer still.
  constexpr int NEAR = 12;
  std::array<std::pair<double, int>, NEAR> best;
  best.fill({1e30, 0});
  for (int i = 0; i < ENTRIES; ++i) {
    const double d = lab_distance(c, t[i]);
    if (d >= best[NEAR - 1].first) continue;
    int k = NEAR - 1;
    for (; k > 0 && best[k - 1].first > d; --k) best[k] = best[k - 1];
    best[k] = {d, i};
  }
  Dither256 out;
  out.a = out.b = static_cast<uint8_t>(FIRST + best[0].second);
  const uint8_t nearest = out.a;
  double error = best[0].first;
  for (int i = 0; i < NEAR; ++i)
    for (int k = i + 1; k < NEAR; ++k) {
      const uint8_t a = static_cast<uint8_t>(FIRST + best[i].second), b = static_cast<uint8_t>(FIRST + best[k].second);
      // Two entries far apart show as noise rather than as their mix.
      const double noise = NOISE_WEIGHT * lab_distance(t[best[i].second], t[best[k].second]);
      for (int level = 1; level <= 3; ++level) {
        const double d = lab_distance(c, to_lab(mix_rgb(rgb_of_256(a), rgb_of_256(b), level))) + noise;
        if (d < error) {
          error = d;
          out = Dither256{a, b, static_cast<uint8_t>(level)};
        }
      }
    }
  return Choice{nearest, out};
}

// A picture averages to many colours, but the same ones frame after frame.
Choice cached_choice(uint32_t rgb) {
  struct Slot {
    uint32_t key = ~0u;
    Choice value;
  };
  // On the heap: static thread-local storage comes out of every thread's
  // stack, and the sound thread's is small.
  static thread_local std::unique_ptr<std::array<Slot, 65536>> cache;
  if (!cache) cache = std::make_unique<std::array<Slot, 65536>>();
  rgb &= 0xFFFFFF;
  Slot& s = (*cache)[(rgb * 2654435761u) >> 16];
  if (s.key != rgb) s = Slot{rgb, choose(rgb)};
  return s.value;
}

}  // namespace

uint32_t rgb_of_256(uint8_t i) {
  static constexpr uint32_t LEVEL[6] = {0, 95, 135, 175, 215, 255};
  if (i >= 232) {
    const uint32_t v = 8 + 10 * (i - 232u);
    return v << 16 | v << 8 | v;
  }
  const int c = i < 16 ? 0 : i - 16;
  return LEVEL[c / 36] << 16 | LEVEL[c / 6 % 6] << 8 | LEVEL[c % 6];
}

double delta_e(uint32_t a, uint32_t b) { return lab_distance(to_lab(a), to_lab(b)); }

uint8_t nearest_256(uint32_t rgb) { return cached_choice(rgb).nearest; }

Dither256 dither_256(uint32_t rgb) { return cached_choice(rgb).dither; }

uint8_t dithered_256(uint32_t rgb, int x, int y) {
  const Dither256 d = cached_choice(rgb).dither;
  return BAYER2[y & 1][x & 1] < d.level ? d.b : d.a;
}

namespace {
void apply_marks_row(const machine::Machine& m, ColorMode mode, int y, Screen& screen) {
  for (int x = 0; x + 1 < machine::TEXT_COLS; ++x) {
    const int c = machine::block_color_at(m, x, y);
    if (c == 0) continue;
    const char* t = machine::mark_text(c);
    const uint32_t bg = encode_color(machine::text_rgb(c), mode);
    const uint32_t fg = encode_color(machine::mark_ink(c), mode);
    screen.cells[y][x] = Cell{static_cast<char32_t>(t[0]), fg, bg, 1};
    screen.cells[y][x + 1] = Cell{static_cast<char32_t>(t[1]), fg, bg, 1};
    ++x;
  }
}
}  // namespace

void apply_marks(const machine::Machine& m, ColorMode mode, Screen& screen) {
  for (int y = 0; y < machine::TEXT_ROWS; ++y) apply_marks_row(m, mode, y, screen);
}

uint32_t encode_color(uint32_t rgb, ColorMode mode) {
  return mode == ColorMode::TRUECOLOR ? (rgb & 0xFFFFFF) : nearest_256(rgb);
}

void build_screen(const machine::Machine& m, const CellOptions& options, Screen& out) {
  Builder b{m, options, {}};
  for (int i = 0; i < 16; ++i) b.pal[i] = machine::palette_rgb(m, i);
  for (int y = 0; y < TEXT_ROWS; ++y) b.row(y, out.cells[y]);
}

uint32_t ScreenCache::update(const machine::Machine& m, const CellOptions& options, bool marks, Screen& screen) {
  Builder b{m, options, {}};
  for (int i = 0; i < 16; ++i) b.pal[i] = machine::palette_rgb(m, i);
  const uint64_t other = m.generation - m.text_touches;
  const bool all = !valid_ || machine_ != &m || !(options_ == options) || marks_ != marks ||
                   display_ != m.graphics_display || std::memcmp(pal_, b.pal, sizeof pal_) != 0;
  const bool look_at_planes = all || other != other_touches_;
  uint32_t built = 0;
  for (int y = 0; y < TEXT_ROWS; ++y) {
    // Text memory is compared, not trusted to have been announced.
    bool changed = all;
    const uint8_t* code = m.text_code + machine::cell_offset(0, y);
    const uint8_t* attr = m.text_attr + machine::cell_offset(0, y);
    int from = 0, to = TEXT_COLS - 1;  // the columns whose text changed
    if (all || std::memcmp(text_[y][0], code, ROW_BYTES) != 0 || std::memcmp(text_[y][1], attr, ROW_BYTES) != 0) {
      if (!all) {
        auto differs = [&](int x) {
          const int o = 2 * x;
          return text_[y][0][o] != code[o] || text_[y][0][o + 1] != code[o + 1] || text_[y][1][o] != attr[o] ||
                 text_[y][1][o + 1] != attr[o + 1];
        };
        while (!differs(from)) ++from;
        while (!differs(to)) --to;
      }
      std::memcpy(text_[y][0], code, ROW_BYTES);
      std::memcpy(text_[y][1], attr, ROW_BYTES);
      changed = true;
    }
    bool planes_changed = all;
    if (look_at_planes)
      for (int k = 0; k < machine::PLANE_COUNT; ++k) {
        const uint8_t* band = m.plane[k] + y * BAND_BYTES;
        if (!all && std::memcmp(planes_[y][k], band, BAND_BYTES) == 0) continue;
        std::memcpy(planes_[y][k], band, BAND_BYTES);
        planes_changed = true;
      }
    if (!changed && !planes_changed) continue;
    // The picture under a row is averaged again only when it changed: a
    // row whose text alone changed (the clock) costs its glyphs.
    if (planes_changed)
      for (int x = 0; x < TEXT_COLS; ++x)
        for (int part = 0; part < 3; ++part)
          averages_[y][x][part] = picture_average(m, b.pal, x, y * 16 + (part == 1 ? 8 : 0), part == 2 ? 16 : 8);
    b.kept = &averages_;
    // The clock's digits alone are built again, not the row: but marks are
    // laid over whole rows, and new planes reach every cell.
    if (planes_changed || marks) b.row(y, screen.cells[y]);
    else b.row(y, screen.cells[y], from, to);
    if (marks) apply_marks_row(m, options.mode, y, screen);
    built |= 1u << y;
  }
  valid_ = true;
  machine_ = &m;
  options_ = options;
  marks_ = marks;
  other_touches_ = other;
  display_ = m.graphics_display;
  std::memcpy(pal_, b.pal, sizeof pal_);
  return built;
}

void encode_diff(const Screen* before, const Screen& after, ColorMode mode, int ox, int oy, Pen& pen,
                 std::string& out, uint32_t rows) {
  const size_t start = out.size();
  out += "\x1b[?2026h";
  const size_t body = out.size();
  for (int y = 0; y < TEXT_ROWS; ++y) {
    if (before != nullptr && !(rows >> y & 1u)) continue;
    const Cell* now = after.cells[y];
    const Cell* old = before != nullptr ? before->cells[y] : nullptr;
    bool dirty[TEXT_COLS];
    for (int x = 0; x < TEXT_COLS; ++x) dirty[x] = old == nullptr || !(old[x] == now[x]);
    if (old != nullptr) {
      // A wide character is drawn, and overdrawn, as a whole: a change to
      // either half redraws both, in the old layout and the new.
      bool spread[TEXT_COLS] = {};
      for (int x = 0; x < TEXT_COLS; ++x) {
        if (!dirty[x]) continue;
        spread[x] = true;
        if ((now[x].width == 2 || old[x].width == 2) && x + 1 < TEXT_COLS) spread[x + 1] = true;
        if ((now[x].width == 0 || old[x].width == 0) && x > 0) spread[x - 1] = true;
      }
      for (int x = 0; x < TEXT_COLS; ++x) dirty[x] = spread[x];
      // Spreading to a left half may have reached the right half of the one
      // before it.
      for (int x = TEXT_COLS - 1; x > 0; --x)
        if (dirty[x] && (now[x].width == 0 || old[x].width == 0)) dirty[x - 1] = true;
    }
    for (int x = 0; x < TEXT_COLS; ++x) {
      if (!dirty[x] || now[x].width == 0) continue;
      move_to(out, pen, x, y, ox, oy);
      put_cell(out, now[x], mode, pen);
      // With automatic margins off the cursor stays in the last column.
      if (pen.x >= TEXT_COLS) pen.x = -1;
      if (now[x].width == 2) ++x;
    }
  }
  if (out.size() == body) {
    out.resize(start);
    return;
  }
  out += "\x1b[?2026l";
}

}  // namespace frontend::term
