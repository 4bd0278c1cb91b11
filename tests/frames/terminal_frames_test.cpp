// The terminal's frames kept row by row (ScreenCache) against frames built
// whole, over games played with random keys: the same cells and the same
// bytes to the terminal, frame after frame, in both colour modes, with and
// without marks, through the opening, play, the help, the picture viewer
// and the fourth stage's dark round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "flow/main_flow.h"
#include "frontend/terminal/term_cells.h"
#include "machine/host.h"
#include "pc98/timer.h"
#include "state/random.h"
#include "test_support.h"

namespace {

namespace term = frontend::term;

// Both ways of making the terminal's frames, side by side.
struct Pipeline {
  Pipeline(term::ColorMode mode, bool with_marks) : options{mode, with_marks}, marks(with_marks) {}
  term::CellOptions options;
  bool marks;
  term::ScreenCache cache;
  std::unique_ptr<term::Screen> next = std::make_unique<term::Screen>(), shown = std::make_unique<term::Screen>();
  std::unique_ptr<term::Screen> whole = std::make_unique<term::Screen>(), whole_shown = std::make_unique<term::Screen>();
  term::Pen pen, whole_pen;
  bool first = true;
  int frames = 0;

  void frame(const machine::Machine& m) {
    const uint32_t rows = cache.update(m, options, marks, *next);
    term::build_screen(m, options, *whole);
    if (marks) term::apply_marks(m, options.mode, *whole);
    std::string out, whole_out;
    term::encode_diff(first ? nullptr : shown.get(), *next, options.mode, 0, 0, pen, out, rows);
    term::encode_diff(first ? nullptr : whole_shown.get(), *whole, options.mode, 0, 0, whole_pen, whole_out);
    for (int y = 0; y < machine::TEXT_ROWS; ++y)
      for (int x = 0; x < machine::TEXT_COLS; ++x)
        ASSERT_TRUE(next->cells[y][x] == whole->cells[y][x]) << "frame " << frames << ", cell " << x << "," << y;
    ASSERT_EQ(out, whole_out) << "frame " << frames;
    *shown = *next;
    *whole_shown = *whole;
    first = false;
    ++frames;
  }
};

// Looks at the screen after the pumps where time moved and something was
// drawn; takes no input.
class FrameTap : public machine::InputTap {
 public:
  explicit FrameTap(std::vector<Pipeline*> pipelines) : pipelines_(std::move(pipelines)) {}
  bool wants_script_input() const override { return false; }
  bool key(machine::Machine&, int, bool) override { return false; }
  bool typed(machine::Machine&, uint8_t) override { return false; }
  bool release_all(machine::Machine&) override { return false; }
  bool after_pump(machine::Machine& m) override {
    if (m.generation == seen_generation_ || m.elapsed_ticks() == seen_tick_ || testing::Test::HasFatalFailure())
      return true;
    seen_generation_ = m.generation;
    seen_tick_ = m.elapsed_ticks();
    for (Pipeline* p : pipelines_) p->frame(m);
    return true;
  }

 private:
  std::vector<Pipeline*> pipelines_;
  uint64_t seen_generation_ = ~0ull, seen_tick_ = ~0ull;
};

// Random keys, a few ticks apart: picks, mixes, moves, the help and its
// closing, drops, giving up a round now and then.
std::string random_play(const std::string& start, uint32_t seed, int presses) {
  static const char* const KEYS[] = {"UP",  "DOWN",  "LEFT", "RIGHT", "SPACE", "SPACE", "RETURN",
                                     "RETURN", "KP0", "HELP", "RIGHT", "DOWN",  "ESC"};
  std::mt19937 rng(seed);
  std::string s = start;
  for (int i = 0; i < presses; ++i) {
    s += "press " + std::string(KEYS[rng() % std::size(KEYS)]) + " " + std::to_string(1 + rng() % 4) + "\n";
    s += "wait " + std::to_string(rng() % 30) + "\n";
  }
  return s;
}

void play(const char* arg, const std::string& start_script, uint32_t seed, int presses) {
  SCOPED_TRACE(std::string("game ") + (arg ? arg : "(no option)") + ", seed " + std::to_string(seed));
  Pipeline truecolor(term::ColorMode::TRUECOLOR, false);
  Pipeline marked(term::ColorMode::COLOR256, true);  // and ambiguous characters wide
  FrameTap tap({&truecolor, &marked});
  test::TestMachine tm(random_play(start_script, seed, presses));
  tm.m().input_taps = {&tap};
  torva::set_vector(7, machine::BIOS_TIMER_VECTOR);
  std::string prog = "torva", a = arg ? arg : "";
  std::vector<char*> argv = {prog.data()};
  if (arg) argv.push_back(a.data());
  argv.push_back(nullptr);
  torva::StartUp start;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = start.data_dir = cwd;
  start.seed = seed;
  test::exit_status_of([&] { torva::torva_main(static_cast<int>(argv.size()) - 1, argv.data(), start); });
  tm.m().input_taps.clear();
  EXPECT_GT(truecolor.frames, 100);
}

TEST(TerminalFrames, KeptRowByRowTheyMatchFramesBuiltWhole) {
  const std::string handicap = "until \"game start.\"\npress @\n";
  play(nullptr, handicap, 1, 300);
  play("/CG", "", 2, 150);  // the viewer first, then the game
  play("/T4", "until \"game start.\"\n", 3, 300);
}

}  // namespace
