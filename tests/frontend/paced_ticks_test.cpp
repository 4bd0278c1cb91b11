// The front-ends' paced ticks against a headless run: a game stepped by a
// host that sleeps through a steady pace sees the same ticks, keys and
// draws, with its own draws on time and far fewer wake-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/draw_pace.h"
#include "machine/host.h"

namespace {

constexpr uint64_t US_PER_TICK = 10'000;
constexpr uint64_t STEP_US = 50;

// A round as the game plays it: the clock drawn every 100 ticks (a beep
// with it at 3000 and 3500), what a key does drawn in the tick it is seen,
// drawing of its own at the ticks in extra (off the pace), beeps of its own
// at the ticks in beeps, and from tick prompt_from a prompt that waits for
// a typed key (each of its looks a tick) until a key comes.
struct Game {
  std::vector<uint64_t> extra, beeps;
  uint64_t prompt_from = UINT64_MAX;
  uint64_t generation = 0;
  bool prompting = false;
  std::vector<std::string> log;  // what happened, in the tick it happened
  std::vector<int64_t> late_us;  // how late each clock draw and beep was on the wall clock
  std::vector<uint64_t> beep_ticks;

  void step(uint64_t tick, int64_t wall_us, const std::vector<uint64_t>& keys_seen) {
    for (uint64_t k : keys_seen) {
      log.push_back("key@" + std::to_string(tick) + " pressed " + std::to_string(k));
      ++generation;
      if (prompting) {
        prompting = false;
        prompt_from = UINT64_MAX;
      }
    }
    if (tick == prompt_from) prompting = true;
    if (prompting) return;  // nothing drawn, no clock read
    bool own = tick % 100 == 0;
    for (uint64_t e : extra) own = own || e == tick;
    if (own) {
      ++generation;
      log.push_back("draw@" + std::to_string(tick));
      if (tick % 100 == 0) late_us.push_back(wall_us - static_cast<int64_t>(tick * US_PER_TICK));
    }
    bool beep = tick == 3000 || tick == 3500;
    for (uint64_t b : beeps) beep = beep || b == tick;
    if (beep) {
      log.push_back("beep@" + std::to_string(tick));
      beep_ticks.push_back(tick);
    }
  }
};

// Keys pressed at these wall ticks (a key's tick is when it came).
struct Outcome {
  std::vector<std::string> log;
  std::vector<int64_t> late_us;
  int wakeups = 0;
};

Outcome headless_run(const Game& game, const std::vector<uint64_t>& keys, uint64_t end) {
  Game g = game;
  for (uint64_t t = 0; t < end; ++t) {
    std::vector<uint64_t> seen;
    for (uint64_t k : keys)
      if (k == t) seen.push_back(k);
    g.step(t, static_cast<int64_t>(t * US_PER_TICK), seen);
  }
  return {g.log, g.late_us, static_cast<int>(end)};
}

Outcome headless(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& extra, uint64_t end) {
  Game g;
  g.extra = extra;
  return headless_run(g, keys, end);
}

// How the sleeps of the front-end end: on time, or each long one late by
// late_us (a loaded machine).
struct Sleeps {
  uint64_t late_us = 0;
};

// As the window and the terminal rest: catch up when behind, else sleep
// until the wake tick or a key, and give the next tick only once the wall
// clock is there. Each step of the game takes STEP_US (a step of the round
// that finds nothing to do takes far less). The game beeps in its step,
// before the rest.
Outcome paced_run(const Game& game, const std::vector<uint64_t>& keys, uint64_t end, Sleeps sleeps = {}) {
  Game g = game;
  frontend::PacedTicks ticks;
  uint64_t wall = 0;  // us
  size_t next_key = 0;
  Outcome r;
  while (ticks.tick() < end) {
    std::vector<uint64_t> seen;
    const bool behind = ticks.behind(wall / US_PER_TICK);
    if (!behind)
      for (; next_key < keys.size() && keys[next_key] * US_PER_TICK <= wall; ++next_key) {
        seen.push_back(keys[next_key]);
        ticks.input();
      }
    const size_t beeps = g.beep_ticks.size();
    g.step(ticks.tick(), static_cast<int64_t>(wall), seen);
    if (g.beep_ticks.size() != beeps) ticks.heard();
    wall += STEP_US;
    if (ticks.catch_up(wall / US_PER_TICK, g.generation, false)) continue;
    uint64_t wake = ticks.wake_tick(true, g.prompting) * US_PER_TICK;
    const bool long_sleep = wake > (ticks.tick() + 1) * US_PER_TICK;
    if (long_sleep) wake += sleeps.late_us;
    if (next_key < keys.size()) wake = std::min(wake, std::max(wall, keys[next_key] * US_PER_TICK));
    if (wake > wall) {
      wall = wake;
      ++r.wakeups;
    }
    if (ticks.behind(wall / US_PER_TICK)) ticks.rested();
  }
  r.log = g.log;
  r.late_us = g.late_us;
  return r;
}

Outcome paced(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& extra, uint64_t end) {
  Game g;
  g.extra = extra;
  return paced_run(g, keys, end);
}

TEST(PacedTicks, TheGameSeesWhatAHeadlessRunSees) {
  const struct {
    const char* name;
    std::vector<uint64_t> keys, extra;
  } cases[] = {
      {"an idle round", {}, {}},
      {"keys in the sleeps, one just before a draw, two in a tick", {250, 1099, 1700, 1700, 2333}, {}},
      {"drawing off the pace", {}, {550, 551, 1201}},
      {"a key right after a beep", {3001, 3002}, {3210}},
  };
  for (const auto& c : cases) {
    const Outcome want = headless(c.keys, c.extra, 4000);
    const Outcome got = paced(c.keys, c.extra, 4000);
    EXPECT_EQ(got.log, want.log) << c.name;
    // Every clock draw (and its beeps) on the wall clock within its own tick.
    ASSERT_EQ(got.late_us.size(), want.late_us.size()) << c.name;
    for (size_t i = 0; i < got.late_us.size(); ++i)
      EXPECT_LT(got.late_us[i], static_cast<int64_t>(US_PER_TICK)) << c.name << ", clock draw " << i;
  }
  // Every tick until two equal gaps make a pace (tick 200), then asleep
  // through the clock's seconds: one wake-up a draw.
  EXPECT_LE(paced({}, {}, 4000).wakeups, 200 + 4000 / 100);
}

// Prompts, beeps of the game's own and late wake-ups: the game still sees
// what a headless run sees, the clock's draws come on time, and the host
// sleeps through them.
TEST(PacedTicks, PromptsBeepsAndLateWakeUpsKeepTheHeadlessRunsTicks) {
  const struct {
    const char* name;
    uint64_t prompt_from;
    std::vector<uint64_t> beeps, keys;
    Sleeps sleeps;
    int most_wakeups;
  } cases[] = {
      // Every tick until the pace is known (200 ticks), a wake-up a second
      // through the round and the prompt; the pace is found again in 300
      // ticks after the prompt's key (its draw is input's).
      {"a prompt answered after 20 s", 1000, {}, {3000}, {}, 200 + 10 + 20 + 300 + 10},
      {"a key at the prompt's first look", 1000, {}, {1000, 1001}, {}, 200 + 10 + 300 + 30},
      // Each beep off the pace: every tick until two equal gaps again.
      {"a beep off the pace", UINT64_MAX, {1234, 2345}, {}, {}, 200 + 40 + 2 * 300},
      {"a beep on the pace", UINT64_MAX, {1300, 2400}, {}, {}, 200 + 40},
      // Every sleep ends late: the draws are seen in their own ticks, so
      // the pace holds.
      {"late wake-ups", UINT64_MAX, {}, {}, {3 * US_PER_TICK}, 200 + 40},
      {"late wake-ups at a prompt", 1000, {}, {2500}, {5 * US_PER_TICK}, 200 + 10 + 15 + 300 + 15},
  };
  for (const auto& c : cases) {
    Game g;
    g.prompt_from = c.prompt_from;
    g.beeps = c.beeps;
    const Outcome want = headless_run(g, c.keys, 4000);
    const Outcome got = paced_run(g, c.keys, 4000, c.sleeps);
    EXPECT_EQ(got.log, want.log) << c.name;
    ASSERT_EQ(got.late_us.size(), want.late_us.size()) << c.name;
    for (size_t i = 0; i < got.late_us.size(); ++i)
      EXPECT_LT(got.late_us[i], static_cast<int64_t>(US_PER_TICK + c.sleeps.late_us)) << c.name << ", clock draw " << i;
    EXPECT_LE(got.wakeups, c.most_wakeups) << c.name;
  }
}

TEST(PacedTicks, ADrawOffThePaceWakesEveryTickAgain) {
  frontend::PacedTicks ticks;
  uint64_t generation = 0;
  const auto rest_to = [&](uint64_t t, bool draw) {
    while (ticks.tick() < t) ticks.rested();
    if (draw) ++generation;
    ticks.note(generation, false);
  };
  rest_to(100, true);
  rest_to(200, true);
  rest_to(300, true);
  EXPECT_EQ(ticks.wake_tick(true), 400u) << "two equal gaps: asleep until the next";
  EXPECT_EQ(ticks.wake_tick(false), 301u) << "something else due: the next tick";
  rest_to(350, true);
  EXPECT_EQ(ticks.wake_tick(true), 351u) << "off the pace";
  // Input: what it draws is no pace.
  rest_to(450, true);
  rest_to(550, true);
  ticks.input();
  rest_to(555, true);
  EXPECT_EQ(ticks.wake_tick(true), 556u) << "drawn by a key";
  // A beep off the pace, and one with a draw on it.
  rest_to(650, true);
  rest_to(750, true);
  rest_to(850, true);
  EXPECT_EQ(ticks.wake_tick(true), 950u);
  rest_to(870, false);
  ticks.heard();
  EXPECT_EQ(ticks.wake_tick(true), 871u) << "a beep off the pace";
  // A typed wait draws nothing: a second's sleep, but only when nothing
  // else is due.
  EXPECT_EQ(ticks.wake_tick(true, true), 970u);
  EXPECT_EQ(ticks.wake_tick(false, true), 871u);
  // A wait for a typed key passes the ticks it slept through, and is a
  // rest: input is taken after it (the terminal's prompt hung without).
  ticks.rested();
  EXPECT_FALSE(ticks.takes_input(ticks.tick())) << "a tick before its rest";
  ticks.skip_to(900);
  EXPECT_TRUE(ticks.takes_input(900));
  EXPECT_EQ(ticks.tick(), 900u);
  ticks.skip_to(10);
  EXPECT_EQ(ticks.tick(), 900u) << "never back";
  // Behind, a rest gives the next tick at once, and what the game drew is
  // seen in the tick it drew it.
  rest_to(1000, true);
  rest_to(1100, true);
  while (ticks.tick() < 1200) EXPECT_TRUE(ticks.catch_up(1205, generation, false));
  ++generation;
  while (ticks.catch_up(1205, generation, false)) {
  }
  EXPECT_EQ(ticks.tick(), 1205u);
  EXPECT_EQ(ticks.wake_tick(true), 1300u) << "the draw at 1200 kept the pace";
  // Catching up with the clock read only when it must be: once for the
  // ticks known owed, again where they end; the draw is seen as before.
  int reads = 0;
  uint64_t wall = 1310;
  const auto clock = [&] {
    ++reads;
    return wall;
  };
  while (ticks.tick() < 1300) EXPECT_TRUE(ticks.catch_up_with(clock, generation, false));
  ++generation;
  wall = 1312;
  while (ticks.catch_up_with(clock, generation, false)) {
  }
  EXPECT_EQ(ticks.tick(), 1312u);
  EXPECT_EQ(reads, 3) << "the first rest, the one at 1310 (owed to 1312) and the last";
  EXPECT_EQ(ticks.wake_tick(true), 1400u) << "the draw at 1300 kept the pace";
}

// A recording gives the host's input to the game at the first look of the
// next tick: input taken in a tick makes that tick due, on the pace and in
// a typed wait alike, or the game would not see it until the sleep ended
// (a second at a prompt), and keys that came meanwhile would join it.
TEST(PacedTicks, InputTakenInATickMakesTheNextDue) {
  frontend::PacedTicks ticks;
  uint64_t generation = 0;
  for (uint64_t t : {100, 200, 300}) {
    while (ticks.tick() < t) ticks.rested();
    ticks.note(++generation, false);
  }
  while (ticks.tick() < 310) ticks.rested();
  ASSERT_EQ(ticks.wake_tick(true), 400u);
  ASSERT_EQ(ticks.wake_tick(true, true), 410u);
  ticks.input();
  EXPECT_EQ(ticks.wake_tick(true), 311u) << "on the pace";
  EXPECT_EQ(ticks.wake_tick(true, true), 311u) << "in a typed wait";
  ticks.rested();
  EXPECT_EQ(ticks.wake_tick(true, true), 411u) << "a tick on: a typed wait's second again";
  // A key at a typed wait: the wait's ticks pass, then the key is taken.
  ticks.skip_to(500);
  ticks.input();
  EXPECT_EQ(ticks.wake_tick(true, true), 501u) << "taken after a typed wait";
}

}  // namespace

// Every front-end's bell goes through its paced ticks: it sounds, and one
// off the pace ends the long sleep, whether the host is the machine's
// (terminal, page) or the window's behind its door.
template <class Base>
struct BellHost : frontend::OnPacedTicks<Base> {
  int sounds = 0;
  uint64_t sounded_at = 0;
  void sound_bell() override {
    ++sounds;
    sounded_at = this->ticks_.tick();
  }
  frontend::PacedTicks& ticks() { return this->ticks_; }
};

struct MachineBellHost : BellHost<machine::Host> {
  void pump(machine::Machine&) override {}
  void rest(machine::Machine&) override {}
};

template <class Host, class Ring>
void expect_bell_heard(Host& host, Ring ring) {
  uint64_t generation = 0;
  for (uint64_t t : {100, 200, 300}) {
    while (host.ticks().tick() < t) host.ticks().rested();
    host.ticks().note(++generation, false);
  }
  host.ticks().rested();
  EXPECT_EQ(host.ticks().wake_tick(true), 400u);
  ring();
  EXPECT_EQ(host.sounds, 1);
  EXPECT_EQ(host.sounded_at, 301u);
  EXPECT_EQ(host.elapsed_ticks(), 301u);
  EXPECT_EQ(host.ticks().wake_tick(true), 302u) << "a beep off the pace";
}

TEST(PacedTicks, EveryFrontEndsBellIsHeardByThePace) {
  MachineBellHost machines;
  machine::Host* as_host = &machines;
  expect_bell_heard(machines, [&] { as_host->bell(); });
  BellHost<frontend::BehindDoor> window;
  expect_bell_heard(window, [&] { window.bell(); });
}
