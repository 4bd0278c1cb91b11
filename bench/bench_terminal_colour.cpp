// How near the terminal's 256 colours come to the four built-in pictures at
// their true colours: the mean CIELAB ΔE of each half-cell of the 80 x 50
// picture, and of each 2 x 2 block of half-cells (what the eye averages, and
// what the ordered dither works on). The yardstick, measured in the same
// run, is the nearest entry by plain RGB distance with no dither. Then the
// time to build a screen of picture cells in each mode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "frontend/terminal/term_cells.h"
#include "machine/machine.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "state/game_state.h"

namespace {

using frontend::term::CellOptions;
using frontend::term::ColorMode;
using frontend::term::Screen;
constexpr int COLS = machine::TEXT_COLS, HALVES = machine::TEXT_ROWS * 2;

// Picture `stage` of the built-in pack at its true colours, no text over it.
void show_builtin(machine::Machine& m, int stage) {
  torva::gs.stage = static_cast<int16_t>(stage);
  torva::load_picture();
  torva::palette_full();
  for (int y = 0; y < machine::TEXT_ROWS; ++y)
    for (int x = 0; x < COLS; ++x) {
      const int o = machine::cell_offset(x, y);
      m.text_code[o] = ' ';
      m.text_code[o + 1] = 0;
    }
  m.graphics_display = true;
  m.touch();
}

// The colour of each half-cell as sent: upper half in [2y], lower in [2y + 1].
void halves(const Screen& s, uint32_t out[HALVES][COLS]) {
  for (int y = 0; y < machine::TEXT_ROWS; ++y)
    for (int x = 0; x < COLS; ++x) {
      const auto& c = s.cells[y][x];
      out[2 * y][x] = c.ch == U' ' ? c.bg : c.fg;
      out[2 * y + 1][x] = c.bg;
    }
}

// What the 256-colour fallback did before: nearest by RGB distance, the
// cube level by level.
uint8_t rgb_nearest_256(uint32_t rgb) {
  const int r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  static constexpr int LEVEL[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(LEVEL[i] - v) < std::abs(LEVEL[best] - v)) best = i;
    return best;
  };
  auto dist = [&](int cr, int cg, int cb) { return (cr - r) * (cr - r) + (cg - g) * (cg - g) + (cb - b) * (cb - b); };
  const int ir = level(r), ig = level(g), ib = level(b);
  int k = ((r + g + b) / 3 - 8 + 5) / 10;
  k = k < 0 ? 0 : (k > 23 ? 23 : k);
  const int grey = 8 + 10 * k;
  return static_cast<uint8_t>(dist(grey, grey, grey) < dist(LEVEL[ir], LEVEL[ig], LEVEL[ib]) ? 232 + k
                                                                                             : 16 + 36 * ir + 6 * ig + ib);
}

uint32_t block_mean(const uint32_t c[HALVES][COLS], int x, int y, bool indices) {
  unsigned sum[3] = {};
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      uint32_t v = c[y + dy][x + dx];
      if (indices) v = frontend::term::rgb_of_256(static_cast<uint8_t>(v));
      for (int k = 0; k < 3; ++k) sum[k] += (v >> (16 - 8 * k)) & 0xFF;
    }
  return (sum[0] + 2) / 4 << 16 | (sum[1] + 2) / 4 << 8 | (sum[2] + 2) / 4;
}

struct Error {
  double half = 0, block = 0;
};

Error error_of(const uint32_t truth[HALVES][COLS], const uint32_t shown[HALVES][COLS]) {
  Error e;
  for (int y = 0; y < HALVES; ++y)
    for (int x = 0; x < COLS; ++x)
      e.half += frontend::term::delta_e(truth[y][x], frontend::term::rgb_of_256(static_cast<uint8_t>(shown[y][x])));
  for (int y = 0; y < HALVES; y += 2)
    for (int x = 0; x < COLS; x += 2)
      e.block += frontend::term::delta_e(block_mean(truth, x, y, false), block_mean(shown, x, y, true));
  e.half /= HALVES * COLS;
  e.block /= HALVES * COLS / 4;
  return e;
}

machine::Machine& the_pictures_machine() {
  static machine::Machine m;
  static bool ready = false;
  if (!ready) {
    machine::set_the_machine(&m);
    torva::builtin_pack_in_use = true;
    torva::load_picture_list();
    ready = true;
  }
  return m;
}

// TORVA_COLOUR_PPM=DIR: each picture's half-cells as PPMs, 8 x 8 pixels each
// (true colours, before, now), to look at.
void write_ppm(const char* name, int stage, const uint32_t c[HALVES][COLS], bool indices) {
  const char* dir = std::getenv("TORVA_COLOUR_PPM");
  if (dir == nullptr) return;
  const std::string path = std::string(dir) + "/" + std::to_string(stage) + "-" + name + ".ppm";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fprintf(f, "P6\n%d %d\n255\n", COLS * 8, HALVES * 8);
  for (int y = 0; y < HALVES * 8; ++y)
    for (int x = 0; x < COLS * 8; ++x) {
      uint32_t v = c[y / 8][x / 8];
      if (indices) v = frontend::term::rgb_of_256(static_cast<uint8_t>(v));
      const unsigned char px[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                   static_cast<unsigned char>(v)};
      std::fwrite(px, 1, 3, f);
    }
  std::fclose(f);
}

void print_row(const char* name, const Error& b, const Error& n, const Error& a) {
  std::printf("%-8s %8.2f / %6.2f / %6.2f    %8.2f / %6.2f / %6.2f\n", name, b.half, n.half, a.half, b.block, n.block,
              a.block);
}

void print_errors() {
  machine::Machine& m = the_pictures_machine();
  auto truth = std::make_unique<uint32_t[][COLS]>(HALVES), before = std::make_unique<uint32_t[][COLS]>(HALVES),
       nearest = std::make_unique<uint32_t[][COLS]>(HALVES), after = std::make_unique<uint32_t[][COLS]>(HALVES);
  auto screen = std::make_unique<Screen>();
  Error sum_before, sum_nearest, sum_after;
  std::printf("Mean CIELAB dE of the 256-colour picture against its true colours:\n"
              "RGB-nearest (before) / dE-nearest / dE-nearest and 2x2 dither (the game now)\n");
  std::printf("%-8s %28s %28s\n", "picture", "per half-cell", "per 2x2 block of half-cells");
  const char* names[4] = {"yukari", "chiharu", "midori", "yuko"};
  for (int stage = 0; stage < 4; ++stage) {
    show_builtin(m, stage);
    frontend::term::build_screen(m, CellOptions{ColorMode::TRUECOLOR, false}, *screen);
    halves(*screen, truth.get());
    for (int y = 0; y < HALVES; ++y)
      for (int x = 0; x < COLS; ++x) {
        before[y][x] = rgb_nearest_256(truth[y][x]);
        nearest[y][x] = frontend::term::nearest_256(truth[y][x]);
      }
    frontend::term::build_screen(m, CellOptions{ColorMode::COLOR256, false}, *screen);
    halves(*screen, after.get());
    const Error b = error_of(truth.get(), before.get()), n = error_of(truth.get(), nearest.get()),
                a = error_of(truth.get(), after.get());
    print_row(names[stage], b, n, a);
    write_ppm("true", stage, truth.get(), false);
    write_ppm("before", stage, before.get(), true);
    write_ppm("now", stage, after.get(), true);
    for (auto [sum, e] : {std::pair{&sum_before, b}, std::pair{&sum_nearest, n}, std::pair{&sum_after, a}}) {
      sum->half += e.half / 4;
      sum->block += e.block / 4;
    }
  }
  print_row("mean", sum_before, sum_nearest, sum_after);
  std::printf("now / before: %.2f per half-cell, %.2f per 2x2 block\n\n", sum_after.half / sum_before.half,
              sum_after.block / sum_before.block);
}

void BM_picture_screen(benchmark::State& state, ColorMode mode) {
  machine::Machine& m = the_pictures_machine();
  show_builtin(m, 1);
  auto screen = std::make_unique<Screen>();
  for (auto _ : state) {
    frontend::term::build_screen(m, CellOptions{mode, false}, *screen);
    benchmark::DoNotOptimize(screen->cells[0][0]);
  }
}
BENCHMARK_CAPTURE(BM_picture_screen, truecolor, ColorMode::TRUECOLOR);
BENCHMARK_CAPTURE(BM_picture_screen, color256, ColorMode::COLOR256);

// The terminal's frame in an idle round, where the clock's row alone
// changes: the screen built whole and compared whole (the yardstick), and
// kept row by row, only the rebuilt rows compared (repeated: min / median
// / max over the repetitions).
void BM_clock_frame(benchmark::State& state, bool kept) {
  machine::Machine& m = the_pictures_machine();
  show_builtin(m, 1);
  auto next = std::make_unique<Screen>(), shown = std::make_unique<Screen>();
  frontend::term::ScreenCache cache;
  const CellOptions options{ColorMode::TRUECOLOR, false};
  std::string out;
  int second = 0;
  for (auto _ : state) {
    const char* times[2] = {"TIME= 59", "TIME= 58"};
    m.console_locate(60, 7);
    m.console_write(times[++second & 1]);
    uint32_t rows = frontend::term::ALL_ROWS;
    if (kept) rows = cache.update(m, options, false, *next);
    else frontend::term::build_screen(m, options, *next);
    frontend::term::Pen pen;
    out.clear();
    frontend::term::encode_diff(shown.get(), *next, options.mode, 0, 0, pen, out, rows);
    for (int y = 0; y < machine::TEXT_ROWS; ++y)
      if (rows >> y & 1u) std::copy(std::begin(next->cells[y]), std::end(next->cells[y]), shown->cells[y]);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK_CAPTURE(BM_clock_frame, built_whole, false)->Repetitions(5);
BENCHMARK_CAPTURE(BM_clock_frame, kept_row_by_row, true)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  print_errors();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
