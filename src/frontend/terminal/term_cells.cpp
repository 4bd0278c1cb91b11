#include "frontend/terminal/term_cells.h"

#include <bit>
#include <cstring>

#include "machine/compose.h"
#include "machine/textcodes.h"

namespace frontend::term {

using machine::TEXT_COLS;
using machine::TEXT_ROWS;

namespace {

constexpr char32_t UPPER_HALF = U'\u2580';
constexpr uint32_t BLACK = 0;

int mask_bits(const uint8_t mask[16]) {
  int n = 0;
  for (int r = 0; r < 16; ++r) n += std::popcount(mask[r]);
  return n;
}

// Average colour of the graphics under pixel rows [row0, row0 + rows) of
// cell column x; black while the display is off.
uint32_t picture_average(const machine::Machine& m, const uint32_t pal[16], int x, int row0, int rows) {
  if (!m.graphics_display) return BLACK;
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

  uint32_t enc(uint32_t rgb) const { return encode_color(rgb, opt.mode); }

  // A cell with no glyph pixels: the picture behind it, 80 x 50.
  Cell picture_cell(int x, int y) const {
    const uint32_t upper = enc(picture_average(m, pal, x, y * 16, 8));
    const uint32_t lower = enc(picture_average(m, pal, x, y * 16 + 8, 8));
    if (upper == lower) return Cell{U' ', 0, lower, 1};
    return Cell{UPPER_HALF, upper, lower, 1};
  }

  // Glyph ch in the cell's colours: the text colour on the picture, or in
  // reverse video the picture on the text colour.
  Cell glyph_cell(int x, int y, char32_t ch, uint8_t width) const {
    const uint8_t attr = m.cell_attr(x, y);
    const uint32_t text = enc(machine::text_rgb(machine::attr_color(attr)));
    const uint32_t behind = enc(picture_average(m, pal, x, y * 16, 16));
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
      return Cell{shade_of(bits), text, enc(picture_average(m, pal, x, y * 16, 16)), 1};
    }
    return glyph_cell(x, y, ch, 1);
  }

  void row(int y, Cell* out) const {
    uint8_t mask[16], right_mask[16];
    for (int x = 0; x < TEXT_COLS; ++x) {
      const uint16_t w = m.cell_code(x, y);
      const uint8_t lo = w & 0xFF, hi = w >> 8;
      machine::cell_mask(m, x, y, mask);
      if (hi == 0) {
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
        out[x] = by_mask(x, y, mask, 0);
        continue;
      }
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

uint8_t nearest_256(uint32_t rgb) {
  const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
  auto nearest_level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(LEVEL[i] - v) < std::abs(LEVEL[best] - v)) best = i;
    return best;
  };
  auto dist = [&](int cr, int cg, int cb) { return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b); };
  const int ir = nearest_level(r), ig = nearest_level(g), ib = nearest_level(b);
  const int cube = 16 + 36 * ir + 6 * ig + ib;
  const int cube_d = dist(LEVEL[ir], LEVEL[ig], LEVEL[ib]);
  // The grey ramp 232..255 is 8, 18, .. 238.
  int k = ((r + g + b) / 3 - 8 + 5) / 10;
  k = k < 0 ? 0 : (k > 23 ? 23 : k);
  const int grey = 8 + 10 * k;
  return static_cast<uint8_t>(dist(grey, grey, grey) < cube_d ? 232 + k : cube);
}

uint32_t encode_color(uint32_t rgb, ColorMode mode) {
  return mode == ColorMode::TRUECOLOR ? (rgb & 0xFFFFFF) : nearest_256(rgb);
}

void build_screen(const machine::Machine& m, const CellOptions& options, Screen& out) {
  Builder b{m, options, {}};
  for (int i = 0; i < 16; ++i) b.pal[i] = machine::palette_rgb(m, i);
  for (int y = 0; y < TEXT_ROWS; ++y) b.row(y, out.cells[y]);
}

void encode_diff(const Screen* before, const Screen& after, ColorMode mode, int ox, int oy, Pen& pen,
                 std::string& out) {
  const size_t start = out.size();
  out += "\x1b[?2026h";
  const size_t body = out.size();
  for (int y = 0; y < TEXT_ROWS; ++y) {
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
