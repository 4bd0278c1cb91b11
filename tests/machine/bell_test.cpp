#include <gtest/gtest.h>

#include <vector>

#include "machine/machine.h"

namespace machine {
namespace {

// The bell log keeps the tick counter at the last 64 bells, oldest first,
// and counts every bell.
TEST(Bell, LogsTheLastBellsOldestFirst) {
  struct Case {
    int rung;
  };
  for (const Case c : {Case{0}, Case{1}, Case{63}, Case{64}, Case{65}, Case{200}}) {
    Machine m;
    for (int i = 0; i < c.rung; ++i) {
      m.write_ticks(static_cast<uint16_t>(1000 + i));
      m.bell();
    }
    EXPECT_EQ(m.bells(), static_cast<uint64_t>(c.rung));
    std::vector<uint16_t> want;
    for (int i = c.rung > Machine::BELL_LOG ? c.rung - Machine::BELL_LOG : 0; i < c.rung; ++i)
      want.push_back(static_cast<uint16_t>(1000 + i));
    EXPECT_EQ(m.bell_ticks(), want) << c.rung << " bells";
  }
}

}  // namespace
}  // namespace machine
