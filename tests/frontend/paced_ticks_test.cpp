// The front-ends' paced ticks against a headless run: a game stepped by a
// host that sleeps through a steady pace sees the same ticks, keys and
// draws, with its own draws on time and far fewer wake-ups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/draw_pace.h"

namespace {

constexpr uint64_t US_PER_TICK = 10'000;
constexpr uint64_t STEP_US = 50;

// A round as the game plays it: the clock drawn every 100 ticks (a beep
// with it at 3000 and 3500), what a key does drawn in the tick it is seen,
// and drawing of its own at the ticks in extra (off the pace).
struct Game {
  std::vector<uint64_t> extra;
  uint64_t generation = 0;
  std::vector<std::string> log;  // what happened, in the tick it happened
  std::vector<int64_t> late_us;  // how late each clock draw and beep was on the wall clock

  void step(uint64_t tick, int64_t wall_us, const std::vector<uint64_t>& keys_seen) {
    for (uint64_t k : keys_seen) {
      log.push_back("key@" + std::to_string(tick) + " pressed " + std::to_string(k));
      ++generation;
    }
    bool own = tick % 100 == 0;
    for (uint64_t e : extra) own = own || e == tick;
    if (own) {
      ++generation;
      log.push_back("draw@" + std::to_string(tick));
      if (tick % 100 == 0) late_us.push_back(wall_us - static_cast<int64_t>(tick * US_PER_TICK));
    }
    if (tick == 3000 || tick == 3500) log.push_back("beep@" + std::to_string(tick));
  }
};

// Keys pressed at these wall ticks (a key's tick is when it came).
struct Outcome {
  std::vector<std::string> log;
  std::vector<int64_t> late_us;
  int wakeups = 0;
};

Outcome headless(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& extra, uint64_t end) {
  Game g;
  g.extra = extra;
  for (uint64_t t = 0; t < end; ++t) {
    std::vector<uint64_t> seen;
    for (uint64_t k : keys)
      if (k == t) seen.push_back(k);
    g.step(t, static_cast<int64_t>(t * US_PER_TICK), seen);
  }
  return {g.log, g.late_us, static_cast<int>(end)};
}

// As the window and the terminal rest: catch up when behind, else note the
// drawing, sleep until the wake tick or a key, and give the next tick only
// once the wall clock is there. Each step of the game takes STEP_US (a
// step of the round that finds nothing to do takes far less).
Outcome paced(const std::vector<uint64_t>& keys, const std::vector<uint64_t>& extra, uint64_t end) {
  Game g;
  g.extra = extra;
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
    g.step(ticks.tick(), static_cast<int64_t>(wall), seen);
    wall += STEP_US;
    if (ticks.behind(wall / US_PER_TICK)) {
      ticks.rested();
      continue;
    }
    ticks.note(g.generation, false);
    uint64_t wake = ticks.wake_tick(true) * US_PER_TICK;
    if (next_key < keys.size()) wake = std::min(wake, keys[next_key] * US_PER_TICK);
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
  // A wait for a typed key passes the ticks it slept through.
  ticks.skip_to(900);
  EXPECT_EQ(ticks.tick(), 900u);
  ticks.skip_to(10);
  EXPECT_EQ(ticks.tick(), 900u) << "never back";
}

}  // namespace
