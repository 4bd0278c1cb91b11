// Graphics planes and palette registers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "pc98/graphics.h"
#include "test_support.h"

namespace {

// Checks the drawing hardware's state after calls to the graphics functions. A palette call is
// followed in two ways: through the order of port writes, which log_port collects in this shared
// vector, and through the palette the machine ends up with. The plane tests look at memory
// directly.
std::vector<std::pair<int, int>> port_log;
void log_port(int port, uint8_t v) { port_log.emplace_back(port, v); }

TEST(SetPalette, ClampsNegativesOnlyAndWritesInOrder) {
  struct Case {
    int8_t r, g, b;
    int shown_r, shown_g, shown_b;
  } cases[] = {
      {-16, 0, 5, 0, 0, 5}, {20, 15, 15, 20, 15, 15}, {-1, -128, 127, 0, 0, 127}, {15, 15, 15, 15, 15, 15},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    port_log.clear();
    machine::the_machine().port_observer = log_port;
    torva::set_palette(3, c.r, c.g, c.b);
    // The observer goes before the checks and before the next case builds its machine.
    machine::the_machine().port_observer = nullptr;
    // The index goes out first, then red, green and blue: (-16, 0, 5) gives 3, 0, 0, 5, while 20
    // passes unchanged.
    std::vector<std::pair<int, int>> expected = {{0xA8, 3}, {0xAC, c.shown_r}, {0xAA, c.shown_g}, {0xAE, c.shown_b}};
    EXPECT_EQ(port_log, expected);
    EXPECT_EQ(tm.m().palette[3][0], c.shown_r);
    EXPECT_EQ(tm.m().palette[3][1], c.shown_g);
    EXPECT_EQ(tm.m().palette[3][2], c.shown_b);
  }
}

TEST(Planes, ClearFillAndDisplay) {
  test::TestMachine tm;
  torva::fill_planes();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(tm.m().plane[p][0], 0xFF);
    EXPECT_EQ(tm.m().plane[p][32767], 0xFF);
  }
  torva::clear_planes();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(tm.m().plane[p][0], 0x00);
    EXPECT_EQ(tm.m().plane[p][32767], 0x00);
  }
  tm.m().plane[2][100] = 0x5A;
  torva::graphics_on();
  EXPECT_TRUE(tm.m().graphics_display);
  torva::graphics_off();
  EXPECT_FALSE(tm.m().graphics_display);
  torva::graphics_on();
  // Switching the display off and on must not touch plane memory.
  EXPECT_EQ(tm.m().plane[2][100], 0x5A);
}

}  // namespace
