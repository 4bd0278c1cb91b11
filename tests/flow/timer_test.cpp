// The tick timer and wait_ticks.
#include <gtest/gtest.h>

#include "pc98/timer.h"
#include "state/game_state.h"
#include "test_support.h"

namespace {

using torva::gs;

TEST(WaitTicks, WaitsOrReturnsAtOnce) {
  // Returning at once still costs the one tick that a second, unchanged
  // read of the counter lets pass in virtual time.
  struct Case {
    uint16_t start;
    int16_t n;
    uint16_t ends_at;
  } cases[] = {
      {200, 150, 350},       // the handicap notice's 1.5 seconds
      {200, 0, 201},         // nothing to wait
      {65500, 100, 65501},   // the target wraps to 64, below the count
      {65400, 100, 65500},   // just below the wrap it still waits
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    gs.tick_count = c.start;
    torva::wait_ticks(c.n);
    EXPECT_EQ(tm.m().peek_ticks(), c.ends_at) << c.start << " + " << c.n;
  }
}

TEST(TickCount, RisesOncePerTickAndTheGameCanWriteIt) {
  test::TestMachine tm;
  uint16_t a = gs.tick_count;
  uint16_t b = gs.tick_count;  // unchanged since the last read: a tick passes
  EXPECT_EQ(static_cast<uint16_t>(b - a), 1);
  gs.tick_count = 65535;
  EXPECT_EQ(tm.m().peek_ticks(), 65535);
  uint16_t c = gs.tick_count;
  uint16_t d = gs.tick_count;
  EXPECT_EQ(c, 65535);
  EXPECT_EQ(d, 0);  // 16 bits wrap
}

TEST(Timer, InstallPutsTheRoutineInVector7AndRestoringStopsIt) {
  test::TestMachine tm;  // has installed the timer
  EXPECT_EQ(torva::get_vector(7), machine::TIMER_TICK_ADDRESS);
  EXPECT_TRUE(tm.m().timer_running());
  EXPECT_EQ(torva::timer_request().function, 0x02);
  EXPECT_EQ(torva::timer_request().count, 1);
  torva::set_vector(7, machine::BIOS_TIMER_VECTOR);
  EXPECT_FALSE(tm.m().timer_running());
  uint16_t a = gs.tick_count;
  tm.host().rest(tm.m());
  tm.host().rest(tm.m());
  EXPECT_EQ(tm.m().peek_ticks(), a);
}

}  // namespace

namespace {

TEST(TickCount, AReadAfterDrawingIsNoSpin) {
  // A fade: wait, draw, wait, draw... Each step takes exactly its ticks, as
  // on the real machine where the drawing took no time.
  test::TestMachine tm;
  torva::wait_ticks(1);
  uint64_t steps[5];
  for (auto& s : steps) {
    torva::wait_ticks(10);
    tm.m().touch();  // something was drawn
    s = tm.now();
  }
  for (int i = 1; i < 5; ++i) EXPECT_EQ(steps[i] - steps[i - 1], 10u) << i;
  // A loop that draws at every read still lets time pass.
  uint16_t a = gs.tick_count;
  for (int i = 0; i < 10; ++i) {
    tm.m().touch();
    (void)static_cast<uint16_t>(gs.tick_count);
  }
  EXPECT_GE(static_cast<uint16_t>(gs.tick_count - a), 5);
}

}  // namespace
