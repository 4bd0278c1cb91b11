// mkfont: makes the character generator of our PC-98 from xfonts-shinonome.
//
//   mkfont <shnmk16.pcf.gz> <shnm8x16r.pcf.gz> <out font_data.cpp>
//          [--rest <out font.bin> TEXT_FILE...]
//
// Writes the 16 x 16 JIS X 0208 glyphs (with the NEC box drawing of row 12,
// which the font lacks, drawn from its shapes), the 8 x 16 half-width glyphs,
// the JIS -> Unicode table and the East Asian wide flag of every code, so the
// program needs no font file, iconv or locale when it runs. The output
// depends on nothing but the inputs.
//
// With --rest, font_data.cpp holds only the full-width characters the
// TEXT_FILEs use (their UTF-8 characters, and Shift-JIS written as \x
// escapes), and font.bin the whole font, for a program that fetches it
// when a text needs more (machine::font::install reads both).
#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int JIS_FIRST = 0x21;
constexpr int JIS_LAST = 0x7E;
constexpr int JIS_SPAN = JIS_LAST - JIS_FIRST + 1;
constexpr int ROW_STANDARD_BOX = 0x28;  // JIS row 8: blank on the PC-98
constexpr int ROW_NEC_BOX = 0x2C;       // JIS row 12: the NEC box drawing
constexpr int NEC_BOX_FIRST_J2 = 0x24;  // Shift-JIS 86A2h = U+2500
constexpr int NEC_BOX_COUNT = 0x44;     // U+2500..U+2543

using Cell16 = std::array<uint8_t, 32>;  // 16 rows x 2 bytes
using Cell8 = std::array<uint8_t, 16>;   // 16 rows x 1 byte

struct Face {
  FT_Face face = nullptr;
  int ascender = 0;
};

bool open_face(FT_Library lib, const char* path, int want_w, Face& out) {
  if (FT_New_Face(lib, path, 0, &out.face) != 0) {
    std::fprintf(stderr, "mkfont: cannot open font %s\n", path);
    return false;
  }
  FT_Face f = out.face;
  if (f->num_fixed_sizes < 1 || f->num_charmaps < 1 || f->available_sizes[0].width != want_w ||
      f->available_sizes[0].height != 16) {
    std::fprintf(stderr, "mkfont: %s is not a %d x 16 bitmap font\n", path, want_w);
    return false;
  }
  // The PCF's only charmap has no Unicode encoding; FreeType leaves it unset.
  if (FT_Set_Charmap(f, f->charmaps[0]) != 0 || FT_Select_Size(f, 0) != 0) {
    std::fprintf(stderr, "mkfont: %s: cannot select its charmap\n", path);
    return false;
  }
  out.ascender = static_cast<int>(f->size->metrics.ascender >> 6);
  return true;
}

// Renders code into a width x 16 cell on the font's baseline; false when the
// font has no glyph for it.
bool render(const Face& fc, unsigned long code, int width, uint8_t* cell) {
  FT_UInt gi = FT_Get_Char_Index(fc.face, code);
  if (gi == 0) return false;
  if (FT_Load_Glyph(fc.face, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  FT_GlyphSlot g = fc.face->glyph;
  const FT_Bitmap& b = g->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_MONO) return false;
  const int bytes = width / 8;
  for (unsigned r = 0; r < b.rows; ++r) {
    int y = fc.ascender - g->bitmap_top + static_cast<int>(r);
    if (y < 0 || y >= 16) continue;
    const uint8_t* src = b.buffer + static_cast<long>(r) * b.pitch;
    for (unsigned c = 0; c < b.width; ++c) {
      int x = g->bitmap_left + static_cast<int>(c);
      if (x < 0 || x >= width) continue;
      if ((src[c / 8] >> (7 - c % 8)) & 1) cell[y * bytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}

// ---- NEC box drawing: each shape is four arms (up, down, left, right), each
// none, light or heavy, plus the dashed lines.
enum Weight : uint8_t { N = 0, L = 1, H = 2 };
struct Arms {
  uint8_t up, down, left, right;
  uint8_t dashes;  // 0 solid; 3 or 4 segments (straight lines only)
};

// U+2500 + n, in Unicode's order.
constexpr Arms BOX_SHAPES[NEC_BOX_COUNT] = {
    {N, N, L, L, 0}, {N, N, H, H, 0}, {L, L, N, N, 0}, {H, H, N, N, 0},  // ─ ━ │ ┃
    {N, N, L, L, 3}, {N, N, H, H, 3}, {L, L, N, N, 3}, {H, H, N, N, 3},  // ┄ ┅ ┆ ┇
    {N, N, L, L, 4}, {N, N, H, H, 4}, {L, L, N, N, 4}, {H, H, N, N, 4},  // ┈ ┉ ┊ ┋
    {N, L, N, L, 0}, {N, L, N, H, 0}, {N, H, N, L, 0}, {N, H, N, H, 0},  // ┌ ┍ ┎ ┏
    {N, L, L, N, 0}, {N, L, H, N, 0}, {N, H, L, N, 0}, {N, H, H, N, 0},  // ┐ ┑ ┒ ┓
    {L, N, N, L, 0}, {L, N, N, H, 0}, {H, N, N, L, 0}, {H, N, N, H, 0},  // └ ┕ ┖ ┗
    {L, N, L, N, 0}, {L, N, H, N, 0}, {H, N, L, N, 0}, {H, N, H, N, 0},  // ┘ ┙ ┚ ┛
    {L, L, N, L, 0}, {L, L, N, H, 0}, {H, L, N, L, 0}, {L, H, N, L, 0},  // ├ ┝ ┞ ┟
    {H, H, N, L, 0}, {H, L, N, H, 0}, {L, H, N, H, 0}, {H, H, N, H, 0},  // ┠ ┡ ┢ ┣
    {L, L, L, N, 0}, {L, L, H, N, 0}, {H, L, L, N, 0}, {L, H, L, N, 0},  // ┤ ┥ ┦ ┧
    {H, H, L, N, 0}, {H, L, H, N, 0}, {L, H, H, N, 0}, {H, H, H, N, 0},  // ┨ ┩ ┪ ┫
    {N, L, L, L, 0}, {N, L, H, L, 0}, {N, L, L, H, 0}, {N, L, H, H, 0},  // ┬ ┭ ┮ ┯
    {N, H, L, L, 0}, {N, H, H, L, 0}, {N, H, L, H, 0}, {N, H, H, H, 0},  // ┰ ┱ ┲ ┳
    {L, N, L, L, 0}, {L, N, H, L, 0}, {L, N, L, H, 0}, {L, N, H, H, 0},  // ┴ ┵ ┶ ┷
    {H, N, L, L, 0}, {H, N, H, L, 0}, {H, N, L, H, 0}, {H, N, H, H, 0},  // ┸ ┹ ┺ ┻
    {L, L, L, L, 0}, {L, L, H, L, 0}, {L, L, L, H, 0}, {L, L, H, H, 0},  // ┼ ┽ ┾ ┿
    {H, L, L, L, 0}, {L, H, L, L, 0}, {H, H, L, L, 0}, {H, L, H, L, 0},  // ╀ ╁ ╂ ╃
};

// Lines lie at the middle of the cell: a light one on column / row 7, a
// heavy one on 7..8. Each arm runs from its edge to the far side of the
// crossing lines, so arms of either weight meet without a stub, and reaches
// the cell edge so that neighbouring cells join.
constexpr int MID = 7;

void set_pixel(Cell16& c, int x, int y) { c[y * 2 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }

// Dashed lines: of each of n equal periods, the first three quarters lit.
bool lit(int pos, int dashes) { return dashes == 0 || (pos * dashes) % 16 < 12; }

Cell16 draw_box(const Arms& a) {
  Cell16 c{};
  auto hline = [&](int x0, int x1, uint8_t w) {
    for (int y = MID; y < MID + w; ++y)
      for (int x = x0; x <= x1; ++x)
        if (lit(x, a.dashes)) set_pixel(c, x, y);
  };
  auto vline = [&](int y0, int y1, uint8_t w) {
    for (int x = MID; x < MID + w; ++x)
      for (int y = y0; y <= y1; ++y)
        if (lit(y, a.dashes)) set_pixel(c, x, y);
  };
  const int across_v = std::max<int>(MID, MID + std::max(a.up, a.down) - 1);
  const int across_h = std::max<int>(MID, MID + std::max(a.left, a.right) - 1);
  hline(0, across_v, a.left);
  hline(MID, 15, a.right);
  vline(0, across_h, a.up);
  vline(MID, 15, a.down);
  return c;
}

// Unicode of Shift-JIS bytes through CP932 (its NEC and Microsoft choices:
// 8160h is U+FF5E); 0 when there is none.
char32_t cp932_to_unicode(iconv_t cd, uint8_t lead, uint8_t trail) {
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 2, ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 4) return 0;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
}

void jis_to_sjis(int j1, int j2, uint8_t& lead, uint8_t& trail) {
  lead = static_cast<uint8_t>((j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0));
  if (j1 & 1)
    trail = static_cast<uint8_t>(j2 + (j2 <= 0x5F ? 0x1F : 0x20));
  else
    trail = static_cast<uint8_t>(j2 + 0x7E);
}

void write_bytes(FILE* out, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) std::fprintf(out, "0x%02x,", p[i]);
}

bool read_file(const char* path, std::string& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void mark_sjis(uint8_t lead, uint8_t trail, std::vector<uint8_t>& used) {
  if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF))) return;
  int j1 = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + JIS_FIRST, j2;
  if (trail >= 0x9F) {
    ++j1;
    j2 = trail - 0x7E;
  } else {
    j2 = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  if (j2 >= JIS_FIRST && j2 <= JIS_LAST) used[(j1 - JIS_FIRST) * JIS_SPAN + (j2 - JIS_FIRST)] = 1;
}

// Marks in used[] the JIS index of every full-width character of a text
// file: its UTF-8 characters as Shift-JIS (CP932, as tools/mksjis makes
// the game's texts), and Shift-JIS pairs written as runs of \xHH escapes.
void mark_used(iconv_t to_sjis, const std::string& text, std::vector<uint8_t>& used) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = static_cast<uint8_t>(text[i]);
    if (b == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      std::vector<uint8_t> run;
      while (i + 3 < text.size() && text[i] == '\\' && text[i + 1] == 'x' && hex_digit(text[i + 2]) >= 0 &&
             hex_digit(text[i + 3]) >= 0) {
        run.push_back(static_cast<uint8_t>(hex_digit(text[i + 2]) << 4 | hex_digit(text[i + 3])));
        i += 4;
      }
      for (size_t k = 0; k + 1 < run.size(); ++k)
        if (run[k] >= 0x81) mark_sjis(run[k], run[k + 1], used), ++k;
      if (run.empty()) ++i;
      continue;
    }
    const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || i + extra >= text.size()) {
      ++i;  // ASCII, or a byte that starts no character
      continue;
    }
    char in[4], out[4];
    std::memcpy(in, text.data() + i, extra + 1);
    i += extra + 1;
    char* ip = in;
    char* op = out;
    size_t il = extra + 1, ol = sizeof out;
    iconv(to_sjis, nullptr, nullptr, nullptr, nullptr);
    if (iconv(to_sjis, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && sizeof out - ol == 2)
      mark_sjis(static_cast<uint8_t>(out[0]), static_cast<uint8_t>(out[1]), used);
  }
}

// The font as machine::font::install reads it: "TORVAFNT", 1 when it is
// the whole font, the count of characters (high byte, low byte), then for
// them all their JIS indexes, left glyph halves, right glyph halves,
// Unicode values (each array of two bytes as its high bytes, then its low
// ones: so laid out gzip packs them best) and wide flags.
std::string font_blob(const std::vector<Cell16>& glyphs, const std::vector<uint16_t>& unicode,
                      const std::vector<uint8_t>& wide, const std::vector<uint8_t>& keep, bool whole) {
  std::vector<int> codes;
  for (size_t i = 0; i < keep.size(); ++i)
    if (keep[i]) codes.push_back(static_cast<int>(i));
  std::string b = "TORVAFNT";
  b += static_cast<char>(whole ? 1 : 0);
  b += static_cast<char>(codes.size() >> 8);
  b += static_cast<char>(codes.size() & 0xFF);
  for (int shift : {8, 0})
    for (int i : codes) b += static_cast<char>((i >> shift) & 0xFF);
  for (int half = 0; half < 2; ++half)
    for (int i : codes)
      for (int r = 0; r < 16; ++r) b += static_cast<char>(glyphs[i][2 * r + half]);
  for (int shift : {8, 0})
    for (int i : codes) b += static_cast<char>((unicode[i] >> shift) & 0xFF);
  for (int i : codes) b += static_cast<char>(wide[i]);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (argc > 4 && (argc < 6 || std::strcmp(argv[4], "--rest") != 0))) {
    std::fprintf(stderr,
                 "usage: mkfont <shnmk16.pcf.gz> <shnm8x16r.pcf.gz> <out font_data.cpp> [--rest <out font.bin> TEXT_FILE...]\n");
    return 2;
  }
  const char* rest_path = argc > 4 ? argv[5] : nullptr;
  FT_Library lib;
  if (FT_Init_FreeType(&lib) != 0) {
    std::fprintf(stderr, "mkfont: cannot start FreeType\n");
    return 1;
  }
  Face full, half;
  if (!open_face(lib, argv[1], 16, full) || !open_face(lib, argv[2], 8, half)) return 1;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) {
    std::fprintf(stderr, "mkfont: no C.UTF-8 locale for the character widths\n");
    return 1;
  }
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "mkfont: iconv has no CP932\n");
    return 1;
  }

  std::vector<Cell16> glyphs(JIS_SPAN * JIS_SPAN);
  std::vector<uint16_t> unicode(JIS_SPAN * JIS_SPAN);
  std::vector<uint8_t> wide(JIS_SPAN * JIS_SPAN);
  int drawn = 0;
  for (int j1 = JIS_FIRST; j1 <= JIS_LAST; ++j1) {
    for (int j2 = JIS_FIRST; j2 <= JIS_LAST; ++j2) {
      int i = (j1 - JIS_FIRST) * JIS_SPAN + (j2 - JIS_FIRST);
      char32_t u = 0;
      if (j1 == ROW_NEC_BOX) {
        int n = j2 - NEC_BOX_FIRST_J2;
        if (n >= 0 && n < NEC_BOX_COUNT) {
          glyphs[i] = draw_box(BOX_SHAPES[n]);
          u = static_cast<char32_t>(0x2500 + n);
        }
      } else if (j1 != ROW_STANDARD_BOX && render(full, static_cast<unsigned long>(j1 << 8 | j2), 16, glyphs[i].data())) {
        // Only what the machine can show has a character.
        uint8_t lead, trail;
        jis_to_sjis(j1, j2, lead, trail);
        u = cp932_to_unicode(cd, lead, trail);
      }
      if (u > 0xFFFF) u = 0;  // all of JIS X 0208 lies in the BMP
      unicode[i] = static_cast<uint16_t>(u);
      wide[i] = u != 0 && wcwidth(static_cast<wchar_t>(u)) == 2;
      if (u != 0) ++drawn;
    }
  }
  iconv_close(cd);

  std::vector<Cell8> halfwidth(256);
  for (int c = 0; c < 256; ++c) {
    // ASCII and JIS X 0201 katakana; the PC-98's other one-byte graphics are
    // not in the font and stay blank.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) render(half, static_cast<unsigned long>(c), 8, halfwidth[c].data());
  }
  FT_Done_FreeType(lib);

  // The characters compiled in: all of them, or those the texts use.
  std::vector<uint8_t> keep(glyphs.size(), rest_path == nullptr);
  if (rest_path != nullptr) {
    iconv_t to_sjis = iconv_open("CP932", "UTF-8");
    if (to_sjis == reinterpret_cast<iconv_t>(-1)) {
      std::fprintf(stderr, "mkfont: iconv has no CP932\n");
      return 1;
    }
    for (int a = 6; a < argc; ++a) {
      std::string text;
      if (!read_file(argv[a], text)) {
        std::fprintf(stderr, "mkfont: cannot read %s\n", argv[a]);
        return 1;
      }
      mark_used(to_sjis, text, keep);
    }
    iconv_close(to_sjis);
  }
  const std::string built_in = font_blob(glyphs, unicode, wide, keep, rest_path == nullptr);

  auto write_whole = [](const std::string& path, auto write) {
    const std::string tmp = path + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "mkfont: cannot write %s\n", tmp.c_str());
      return false;
    }
    write(out);
    if (std::fclose(out) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "mkfont: cannot write %s\n", path.c_str());
      std::remove(tmp.c_str());
      return false;
    }
    return true;
  };
  const bool source_written = write_whole(argv[3], [&](FILE* out) {
    std::fprintf(out,
                 "// Made by tools/mkfont from xfonts-shinonome (shnmk16, shnm8x16r); do not edit.\n"
                 "#include \"machine/font_tables.h\"\n\n"
                 "namespace machine::font_data {\n\n"
                 "const uint8_t HALFWIDTH[256][16] = {\n");
    for (const Cell8& g : halfwidth) {
      std::fprintf(out, "{");
      write_bytes(out, g.data(), g.size());
      std::fprintf(out, "},\n");
    }
    std::fprintf(out, "};\n\nconst size_t BUILT_IN_SIZE = %zu;\nconst uint8_t BUILT_IN[] = {", built_in.size());
    for (size_t i = 0; i < built_in.size(); ++i)
      std::fprintf(out, "%s0x%02x,", i % 32 ? "" : "\n", static_cast<uint8_t>(built_in[i]));
    std::fprintf(out, "\n};\n\n}  // namespace machine::font_data\n");
  });
  if (!source_written) return 1;
  if (rest_path != nullptr) {
    std::vector<uint8_t> all(glyphs.size(), 1);
    const std::string whole = font_blob(glyphs, unicode, wide, all, true);
    if (!write_whole(rest_path, [&](FILE* out) { std::fwrite(whole.data(), 1, whole.size(), out); })) return 1;
    int kept = 0;
    for (uint8_t k : keep) kept += k;
    std::printf("mkfont: %d full-width characters built in, the whole font in %s\n", kept, rest_path);
  }
  std::printf("mkfont: %d full-width characters\n", drawn);
  return 0;
}
