// How long one frame takes to compose, against copying the same bytes.
//
// The screen is the worst the game could show: every cell a half of a
// full-width glyph in mixed colours, some reversed, over a full random
// picture with the graphics on.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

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
BENCHMARK_CAPTURE(BM_compose, frame, machine::compose_frame);
BENCHMARK_CAPTURE(BM_compose, frame_portable, machine::compose_frame_portable);

// The yardstick: the same number of bytes copied from a finished frame.
void copy_frame(const machine::Machine&, uint32_t* out) {
  static const std::vector<uint32_t> frame(FRAME_PIXELS, 0x123456);
  std::memcpy(out, frame.data(), FRAME_PIXELS * 4);
}
BENCHMARK_CAPTURE(BM_compose, memcpy, copy_frame);

// The console report, then each composition against the copy.
// Run with --benchmark_repetitions=N for steadier figures.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The best of the repetitions: a shared machine only ever adds time.
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double ns = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      auto [it, fresh] = ns_.emplace(r.benchmark_name(), ns);
      if (!fresh && ns < it->second) it->second = ns;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto copy = ns_.find("BM_compose/memcpy");
    if (copy == ns_.end()) return;
    for (const char* name : {"BM_compose/frame", "BM_compose/frame_portable"}) {
      const auto it = ns_.find(name);
      if (it == ns_.end()) continue;
      std::printf("%-28s %8.1f us a frame, %5.2f x memcpy (%.1f us)\n", name, it->second / 1e3, it->second / copy->second,
                  copy->second / 1e3);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
