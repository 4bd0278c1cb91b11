// How long one frame takes to compose, against copying the same bytes.
//
// The screen is the worst the game could show: every cell a half of a
// full-width glyph in mixed colours, some reversed, over a full random
// picture with the graphics on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "frontend/web/page_frame.h"
#include "machine/compose.h"
#include "machine/textcodes.h"

namespace {

constexpr size_t FRAME_PIXELS = machine::SCREEN_W * machine::SCREEN_H;

machine::Machine& busy_machine() {
  static machine::Machine m;
  static bool ready = false;
  if (!ready) {
    std::mt19937 rng(98);
    for (int y = 0; y < machine::TEXT_ROWS; ++y)
      for (int x = 0; x < machine::TEXT_COLS; x += 2) {
        const auto j1 = static_cast<uint8_t>(0x30 + rng() % 0x44), j2 = static_cast<uint8_t>(0x21 + rng() % 94);
        const auto attr = static_cast<uint8_t>((rng() % 8) << 5 | machine::ATTR_VISIBLE | (rng() % 4 == 0 ? machine::ATTR_REVERSE : 0));
        const uint16_t words[2] = {machine::jis_left_cell(j1, j2), machine::jis_right_cell(j1, j2)};
        for (int h = 0; h < 2; ++h) {
          const int o = machine::cell_offset(x + h, y);
          m.text_code[o] = static_cast<uint8_t>(words[h]);
          m.text_code[o + 1] = static_cast<uint8_t>(words[h] >> 8);
          m.text_attr[o] = attr;
        }
      }
    for (auto& plane : m.plane)
      for (auto& b : plane) b = static_cast<uint8_t>(rng());
    for (auto& entry : m.palette)
      for (auto& c : entry) c = static_cast<uint8_t>(rng() % 16);
    m.graphics_display = true;
    ready = true;
  }
  return m;
}

void BM_compose(benchmark::State& state, void (*compose)(const machine::Machine&, uint32_t*)) {
  const machine::Machine& m = busy_machine();
  std::vector<uint32_t> out(FRAME_PIXELS);
  compose(m, out.data());  // the first run sets up what it needs
  for (auto _ : state) {
    compose(m, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FRAME_PIXELS * 4));
}
// Every text row prepared and every line composed: a frame from nothing.
BENCHMARK_CAPTURE(BM_compose, cold_frame, machine::compose_frame);
BENCHMARK_CAPTURE(BM_compose, cold_frame_portable, machine::compose_frame_portable);

// The yardstick: the same number of bytes copied from a finished frame.
void copy_frame(const machine::Machine&, uint32_t* out) {
  static const std::vector<uint32_t> frame(FRAME_PIXELS, 0x123456);
  std::memcpy(out, frame.data(), FRAME_PIXELS * 4);
}
BENCHMARK_CAPTURE(BM_compose, memcpy, copy_frame);

// A front-end's frames: a step of the picture (the palette changed), so
// every line is composed, over text rows and colour numbers made before.
void BM_full_frame(benchmark::State& state) {
  machine::Machine& m = busy_machine();
  machine::Composer c;
  c.update(m);
  for (auto _ : state) {
    m.palette[5][1] ^= 1;
    m.touch();
    benchmark::DoNotOptimize(c.update(m));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_full_frame);

// A new picture: every plane byte changed, so the colour numbers are made
// again too.
void BM_new_picture(benchmark::State& state) {
  machine::Machine& m = busy_machine();
  machine::Composer c;
  c.update(m);
  for (auto _ : state) {
    for (auto& plane : m.plane) plane[0] ^= 1;
    for (int band = 1; band < machine::TEXT_ROWS; ++band) m.plane[3][band * 16 * 80] ^= 1;
    m.touch();
    benchmark::DoNotOptimize(c.update(m));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_new_picture);

// Text row 3 changed: announced as the console's writes are (the row
// named), or as text touched anywhere (every row compared).
void touch_row_3(machine::Machine& m, bool named) {
  if (named) m.touch_text_rows(3, 3);
  else m.touch_text();
}

// One text row changed (the clock of an idle round, once a second).
void BM_one_row(benchmark::State& state) {
  machine::Machine& m = busy_machine();
  machine::Composer c;
  c.update(m);
  const int o = machine::cell_offset(10, 3);
  for (auto _ : state) {
    m.text_attr[o] ^= machine::ATTR_REVERSE;
    touch_row_3(m, true);
    benchmark::DoNotOptimize(c.update(m));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_one_row);

// One text row rewritten: every cell of it changed (a message line shown
// in reverse and back).
void BM_row_rewritten(benchmark::State& state, machine::ComposePath path, bool named) {
  if (!machine::compose_path_available(path)) {
    state.SkipWithError("not on this processor");
    return;
  }
  machine::Machine& m = busy_machine();
  machine::Composer c(path);
  c.update(m);
  for (auto _ : state) {
    for (int x = 0; x < machine::TEXT_COLS; ++x) m.text_attr[machine::cell_offset(x, 3)] ^= machine::ATTR_REVERSE;
    touch_row_3(m, named);
    benchmark::DoNotOptimize(c.update(m));
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_row_rewritten, best, machine::ComposePath::best, true);
BENCHMARK_CAPTURE(BM_row_rewritten, anywhere, machine::ComposePath::best, false);
BENCHMARK_CAPTURE(BM_row_rewritten, avx2, machine::ComposePath::avx2, true);

// One text row of new characters: every cell's code changed (one message
// line after another).
void BM_row_retyped(benchmark::State& state) {
  machine::Machine& m = busy_machine();
  machine::Composer c;
  c.update(m);
  // The row's own text and one of half-width letters, in turn (kept from
  // one run of the benchmark to the next, as the machine is).
  constexpr size_t ROW_BYTES = machine::TEXT_COLS * 2;
  uint8_t* row = m.text_code + machine::cell_offset(0, 3);
  static uint8_t texts[2][ROW_BYTES];
  static int shown = -1;
  if (shown < 0) {
    std::memcpy(texts[0], row, ROW_BYTES);
    for (size_t i = 0; i < ROW_BYTES; i += 2) texts[1][i] = static_cast<uint8_t>('A' + i / 2 % 26);
    shown = 0;
  }
  for (auto _ : state) {
    shown ^= 1;
    std::memcpy(row, texts[shown], ROW_BYTES);
    touch_row_3(m, true);
    benchmark::DoNotOptimize(c.update(m));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_row_retyped);

// The page's frames: one text row rewritten, its canvas copy given the
// rows composed again (with the marks, in the canvas's byte order); and as
// the page had it, every frame composed from nothing and turned whole.
void BM_page_frame(benchmark::State& state, bool marks) {
  machine::Machine& m = busy_machine();
  frontend::web::PageFrame frame;
  frame.show(m, marks);
  for (auto _ : state) {
    for (int x = 0; x < machine::TEXT_COLS; ++x) m.text_attr[machine::cell_offset(x, 3)] ^= machine::ATTR_REVERSE;
    touch_row_3(m, true);
    benchmark::DoNotOptimize(frame.show(m, marks));
    benchmark::ClobberMemory();
  }
}
BENCHMARK_CAPTURE(BM_page_frame, marks, true);
BENCHMARK_CAPTURE(BM_page_frame, plain, false);

void page_from_nothing(const machine::Machine& m, uint32_t* out) {
  machine::compose_frame(m, out);
  frontend::web::to_rgba(out);
}
BENCHMARK_CAPTURE(BM_compose, page_from_nothing, page_from_nothing);

// The yardstick of the one-row figures: copying one text row's 16 pixel
// rows (40 KB), both ends on 64-byte boundaries as the composer's frame is:
// the copy at its fastest, whatever the heap's layout (two heap blocks of
// this size may copy at half the speed).
void BM_copy_row(benchmark::State& state) {
  constexpr size_t ROW_PIXELS = machine::SCREEN_W * 16;
  alignas(64) static uint32_t from[ROW_PIXELS], out[ROW_PIXELS];
  std::fill(std::begin(from), std::end(from), 0x123456);
  for (auto _ : state) {
    std::memcpy(out, from, ROW_PIXELS * 4);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_copy_row);

// The console report, then each figure against the copy: minimum, median
// and maximum over the repetitions (a shared machine only ever adds time).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      ns_[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)].push_back(
          r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto copy = ns_.find("BM_compose/memcpy");
    if (copy == ns_.end()) return;
    const auto stats = [](std::vector<double> v) {
      std::sort(v.begin(), v.end());
      return std::array<double, 3>{v.front(), v[v.size() / 2], v.back()};
    };
    const auto yard = stats(copy->second);
    std::printf("yardstick memcpy of a frame (1 MB): min %.1f / median %.1f / max %.1f us\n", yard[0] / 1e3, yard[1] / 1e3,
                yard[2] / 1e3);
    const auto row_copy = ns_.find("BM_copy_row");
    const auto row_yard = row_copy == ns_.end() ? yard : stats(row_copy->second);
    if (row_copy != ns_.end())
      std::printf("yardstick memcpy of a text row (40 KB): min %.2f / median %.2f / max %.2f us\n", row_yard[0] / 1e3,
                  row_yard[1] / 1e3, row_yard[2] / 1e3);

    const struct {
      const char* name;
      const char* what;
      bool row;    // against the row's copy, not the frame's
      double aim;  // x memcpy; 0: no aim
    } figures[] = {
        {"BM_full_frame", "full frame (a picture step)", false, 2.0},
        {"BM_new_picture", "full frame, every band's planes new", false, 0},
        {"BM_one_row", "one text row changed (one cell)", true, 1.5},
        {"BM_row_rewritten/best", "one text row, every cell changed", true, 1.5},
        {"BM_row_rewritten/anywhere", "the same, every row compared", true, 0},
        {"BM_row_rewritten/avx2", "the same, AVX2 path", true, 0},
        {"BM_row_retyped", "one text row, every code changed", true, 0},
        {"BM_page_frame/marks", "page frame, one row, marks on", true, 0},
        {"BM_page_frame/plain", "page frame, one row, no marks", true, 0},
        {"BM_compose/page_from_nothing", "page frame as before (from nothing)", false, 0},
        {"BM_compose/cold_frame", "cold frame (text prepared too)", false, 0},
        {"BM_compose/cold_frame_portable", "cold frame, portable path", false, 0},
    };
    for (const auto& f : figures) {
      const auto it = ns_.find(f.name);
      if (it == ns_.end() || (f.row && row_copy == ns_.end())) continue;
      const auto t = stats(it->second);
      const auto& y = f.row ? row_yard : yard;
      std::printf("%-35s min %8.2f / median %8.2f / max %8.2f us = %5.3f / %5.3f / %5.3f x memcpy of %s", f.what,
                  t[0] / 1e3, t[1] / 1e3, t[2] / 1e3, t[0] / y[0], t[1] / y[1], t[2] / y[2], f.row ? "a row" : "a frame");
      if (f.aim > 0) std::printf("  (aim <= %.1f x)", f.aim);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::vector<double>> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repeated by default: a shared machine is noisy.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=7";
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(reps.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
