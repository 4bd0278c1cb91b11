// A live game keeping a journal, on a front-end that sleeps through the
// round's steady clock and through prompts, against the same game and keys
// on one that wakes every tick: the journal written is the same line for
// line, and the sleeping one wakes far less. The front-end keeps a wall
// clock of its own that its sleeps move, as the window and the terminal
// rest (frontend::PacedTicks), and leaves the pumps of ticks owed out as
// the terminal does; each game runs in a process of its own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/draw_pace.h"
#include "host/run.h"
#include "machine/keys.h"
#include "machine/machine.h"

namespace {

constexpr uint64_t US_PER_TICK = 10'000;
constexpr uint64_t WORK_US = 20;  // what a step of the game takes on the wall clock

// A key going down (and coming up held_ms later) at a time on the wall clock.
struct Press {
  uint64_t at_ms;
  int code;
  uint64_t held_ms = 80;
};

struct KeyEvent {
  uint64_t at_us;
  int code;
  bool down;
};

class ClockedHost : public machine::Host {
 public:
  ClockedHost(bool sleeps, const std::vector<Press>& presses, uint64_t end_tick, uint64_t late_us, int* wakeups)
      : sleeps_(sleeps), end_tick_(end_tick), late_us_(late_us), wakeups_(wakeups) {
    for (const Press& p : presses) {
      events_.push_back({p.at_ms * 1000, p.code, true});
      events_.push_back({(p.at_ms + p.held_ms) * 1000, p.code, false});
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.at_us < b.at_us; });
  }
  uint64_t elapsed_ticks() override { return ticks_.tick(); }
  void pump(machine::Machine& m) override {
    if (ticks_.tick() >= end_tick_) throw machine::ProgramExit{0};
    // In a tick owed nothing can be taken: the game's other reads of the
    // tick need no pump, as the terminal's quiet pump says.
    if (sleeps_ && ticks_.surely_behind()) {
      m.pumps_quiet();
      return;
    }
    take(m);
  }
  void rest(machine::Machine& m) override { step(m, false); }
  void rest_for_typed(machine::Machine& m) override { step(m, true); }
  void show_wipe_step(machine::Machine&) override {
    wall_us_ += 16'000;
    ticks_.skip_to(wall_us_ / US_PER_TICK);
  }
  void bell() override { ticks_.heard(); }

 private:
  static bool held(const machine::Machine& m) {
    for (uint8_t k : m.key_state)
      if (k != 0) return true;
    return false;
  }
  // Keys that came by now, as the window and the terminal take them.
  void take(machine::Machine& m) {
    if (!ticks_.takes_input(wall_us_ / US_PER_TICK)) return;
    bool any = false;
    for (; next_ < events_.size() && events_[next_].at_us <= wall_us_; ++next_) {
      const KeyEvent& e = events_[next_];
      any = true;
      if (!e.down) {
        m.key_up(e.code);
        continue;
      }
      m.key_down(e.code);
      const int c = machine::key::typed_char(e.code, false, false);
      if (c >= 0) m.type_char(static_cast<uint8_t>(c));
    }
    if (any) ticks_.input();
  }
  void step(machine::Machine& m, bool typed) {
    wall_us_ += WORK_US;
    if (ticks_.catch_up_with([this] { return wall_us_ / US_PER_TICK; }, m.generation, held(m))) return;
    take(m);
    uint64_t wake = ticks_.wake_tick(sleeps_ && !held(m), typed) * US_PER_TICK;
    const bool long_sleep = wake > (ticks_.tick() + 1) * US_PER_TICK;
    if (long_sleep) wake += late_us_;
    // A key ends the sleep; a long sleep's keys wait for the ticks it owes.
    if (next_ < events_.size()) wake = std::min(wake, std::max(wall_us_, events_[next_].at_us));
    if (wake > wall_us_) {
      wall_us_ = wake;
      ++*wakeups_;
    }
    if (!long_sleep) take(m);
    if (ticks_.behind(wall_us_ / US_PER_TICK)) ticks_.rested();
  }

  bool sleeps_;
  uint64_t end_tick_;
  uint64_t late_us_;
  frontend::PacedTicks ticks_;
  uint64_t wall_us_ = 0;
  std::vector<KeyEvent> events_;
  size_t next_ = 0;
  int* wakeups_;
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Played {
  std::string journal;
  int wakeups = -1;
  int status = -1;  // the run's exit status
};

// The game of seed 1 played live with a journal, in a process of its own.
Played play(bool sleeps, const std::vector<Press>& presses, uint64_t end_tick, uint64_t late_us = 0) {
  const std::string base = ::testing::TempDir() + "torva_paced_journal_" + std::to_string(getpid()) + "_" +
                           (sleeps ? "sleeps" : "ticks") + "_" + std::to_string(late_us);
  const std::string journal = base + ".journal", counted = base + ".wakeups";
  std::remove(journal.c_str());
  std::remove(counted.c_str());
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    frontend::HostOptions o;
    o.frontend = "clocked";
    o.seed = 1;
    o.game_args = {"torva"};
    int wakeups = 0;
    std::unique_ptr<frontend::Recorder> recorder = frontend::Recorder::make();
    recorder->add_journal(journal);
    host::Frontend f;
    f.host = std::make_unique<ClockedHost>(sleeps, presses, end_tick, late_us, &wakeups);
    f.name = "clocked";
    const int status = host::run(o, std::move(f), std::move(recorder), nullptr);
    std::ofstream(counted) << wakeups;
    _exit(status);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  Played p;
  p.journal = read_all(journal);
  std::ifstream(counted) >> p.wakeups;
  p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::remove(journal.c_str());
  std::remove(counted.c_str());
  return p;
}

// The title, its prompt answered after a while, a round with a few moves
// and picks between idle stretches, into the next minute.
const std::vector<Press> PLAY = {
    {3'000, machine::key::SPACE},   // during the title: flushed or not, the same in both
    {14'000, machine::key::RETURN}, // the prompt
    {17'000, machine::key::RIGHT},  {17'300, machine::key::RIGHT, 400}, {18'005, machine::key::DOWN},
    {19'000, machine::key::SPACE},  {23'456, machine::key::LEFT},       {23'460, machine::key::UP},
    {27'000, machine::key::SPACE},  {31'010, machine::key::KP0},        {40'000, machine::key::RETURN},
};
constexpr uint64_t END_TICK = 6'000;

TEST(PacedJournal, SleepsWriteTheJournalOfATickByTickRun) {
  const Played ticking = play(false, PLAY, END_TICK);
  ASSERT_EQ(ticking.status, 0);
  ASSERT_NE(ticking.journal.find("hold RIGHT"), std::string::npos) << ticking.journal;
  ASSERT_NE(ticking.journal.find("hold SPACE"), std::string::npos) << ticking.journal;
  EXPECT_GE(ticking.wakeups, static_cast<int>(END_TICK) - 100);
  const struct {
    const char* name;
    uint64_t late_us;
  } cases[] = {{"sleeps on time", 0}, {"sleeps 3 ticks late", 3 * US_PER_TICK}};
  for (const auto& c : cases) {
    const Played sleeping = play(true, PLAY, END_TICK, c.late_us);
    EXPECT_EQ(sleeping.status, 0) << c.name;
    EXPECT_EQ(sleeping.journal, ticking.journal) << c.name;
    // The title's fades and the moves wake every tick; the prompt (about a
    // sixth of the ticks) and the round's idle seconds do not.
    EXPECT_LT(sleeping.wakeups, ticking.wakeups / 3) << c.name << ": " << sleeping.wakeups;
  }
}

}  // namespace
