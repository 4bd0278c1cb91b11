// The reveal arithmetic on signed bytes, and what reaches the registers.
#include <gtest/gtest.h>

#include <vector>

#include "machine/compose.h"
#include "pc98/graphics.h"
#include "picture/picture.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;

namespace {

// Stage 1's targets: colour i is (i, 15 - i, i == 1 ? 15 : 0).
void set_targets() {
  // The palette functions work on the row of the current stage, so this must match the index 1
  // used below and in the tests.
  gs.stage = 1;
  for (int i = 0; i < 16; ++i) {
    gs.pal_target_r[1][i] = static_cast<int8_t>(i);
    gs.pal_target_g[1][i] = static_cast<int8_t>(15 - i);
    gs.pal_target_b[1][i] = static_cast<int8_t>(i == 1 ? 15 : 0);
  }
}

int shown(machine::Machine& m, int i, int k) { return m.palette[i][k]; }

}  // namespace

TEST(Palette, ComponentsClimbTwoAStepAndMeetTheirTargets) {
  // Blue of colour 1 has target 15, blue of colour 2 target 0.
  struct Step { int steps; int current15, shown15, current0; };
  // The current value is target - 16 + 2 * steps, stopped at the target. For 15 that is -1, 1, 3
  // and so on up to 15 at step 8, where step 9 adds nothing. The register shows 0 while the value
  // is negative.
  const std::vector<Step> table = {
      {0, -1, 0, -16}, {1, 1, 1, -14}, {2, 3, 3, -12}, {3, 5, 5, -10}, {4, 7, 7, -8},
      {5, 9, 9, -6},  {6, 11, 11, -4}, {7, 13, 13, -2}, {8, 15, 15, 0},  {9, 15, 15, 0},
  };
  for (const auto& s : table) {
    SCOPED_TRACE(s.steps);
    test::TestMachine tm;
    set_targets();
    palette_dim();
    for (int k = 0; k < s.steps; ++k) palette_step_up();
    EXPECT_EQ(gs.pal_current_b[1][1], s.current15);
    EXPECT_EQ(shown(tm.m(), 1, 2), s.shown15);
    EXPECT_EQ(gs.pal_current_b[1][2], s.current0);
    EXPECT_EQ(shown(tm.m(), 2, 2), 0);
  }
}

TEST(Palette, DimDarkensEntriesOneToFifteenOnly) {
  test::TestMachine tm;
  set_targets();
  // Colour 0 gets a value of its own, so a dim that wrote to it would be noticed.
  set_palette(0, 5, 6, 7);
  graphics_on();
  palette_dim();
  EXPECT_FALSE(tm.m().graphics_display);
  for (int i = 1; i < 16; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(shown(tm.m(), i, k), 0) << i;
  EXPECT_EQ(shown(tm.m(), 0, 0), 5);
  // Its red target is 0, so a computed value would be -16.
  EXPECT_EQ(gs.pal_current_r[1][0], 0) << "colour 0 is not computed";
}

TEST(Palette, StepsDownHaveNoFloorAndComeBackUp) {
  test::TestMachine tm;
  set_targets();
  palette_dim();
  palette_step_down();
  // Dimming gives 3 - 16 = -13, and a step down goes on to -15 although the register already shows
  // 0.
  EXPECT_EQ(gs.pal_current_r[1][3], 3 - 18);
  palette_step_up();
  for (int i = 1; i < 16; ++i) EXPECT_EQ(gs.pal_current_r[1][i], i - 16) << i;

  for (int k = 0; k < 8; ++k) palette_step_up();
  // Eight steps from target - 16 reach the target; this ninth one must not pass it. Green of
  // colour 4 therefore stays at 15 - 4 = 11.
  palette_step_up();
  EXPECT_EQ(gs.pal_current_g[1][4], 11);
  palette_step_down();
  for (int i = 1; i < 16; ++i) {
    EXPECT_EQ(gs.pal_current_r[1][i], i - 2) << i;
    EXPECT_EQ(gs.pal_current_g[1][i], 13 - i) << i;
  }
}

TEST(Palette, FullShowsTargetsAndLeavesCurrentValues) {
  test::TestMachine tm;
  set_targets();
  palette_dim();
  palette_full();
  EXPECT_EQ(shown(tm.m(), 7, 0), 7);
  EXPECT_EQ(shown(tm.m(), 7, 1), 8);
  // The full palette goes to the registers only; the current value is still the -9 that dimming
  // left.
  EXPECT_EQ(gs.pal_current_r[1][7], 7 - 16);
  palette_step_up();
  EXPECT_EQ(shown(tm.m(), 7, 0), 0) << "one step from the dim state, not from the targets";
  // From 15 - 16 = -1, one step gives 1, the first value above zero and so the first to show.
  EXPECT_EQ(gs.pal_current_r[1][15], 1);
  EXPECT_EQ(shown(tm.m(), 15, 0), 1);
}

TEST(Palette, EachOperationWritesFifteenEntriesInOrder) {
  test::TestMachine tm;
  set_targets();
  // Static, because a lambda without captures can still reach it.
  static std::vector<int> indices;
  machine::the_machine().port_observer = [](int port, uint8_t v) {
    // Port A8h takes the colour index, so the component writes are left out and one entry per
    // colour remains.
    if (port == 0xA8) indices.push_back(v);
  };
  std::vector<int> expected;
  for (int i = 1; i < 16; ++i) expected.push_back(i);
  for (void (*op)() : {palette_dim, palette_step_up, palette_step_down, palette_full}) {
    indices.clear();
    op();
    EXPECT_EQ(indices, expected);
  }
  // The observer is taken off so that later tests do not write into this list.
  machine::the_machine().port_observer = nullptr;
}

TEST(Palette, TrainingModeDimTouchesNothing) {
  test::TestMachine tm;
  set_targets();
  gs.training_mode = 1;
  // A normal dim would turn this 9 into 0 and switch the display off; both must survive.
  set_palette(4, 9, 9, 9);
  graphics_on();
  palette_dim();
  EXPECT_TRUE(tm.m().graphics_display);
  EXPECT_EQ(shown(tm.m(), 4, 0), 9);
}

TEST(Palette, TargetsAboveFifteenShowAsFifteen) {
  test::TestMachine tm;
  set_targets();
  gs.pal_target_r[1][5] = 20;
  palette_full();
  EXPECT_EQ(shown(tm.m(), 5, 0), 20) << "the register takes the value as written";
  // Red is the top byte of the composed colour. The register holds 20, but the output is full
  // intensity.
  EXPECT_EQ(machine::palette_rgb(tm.m(), 5) >> 16, 0xFFu);
  // The arithmetic goes on as written: 4 - 16, then up toward 20.
  palette_dim();
  // 20 - 16 = 4: dimming starts from the target as stored, not from the 15 that is seen.
  EXPECT_EQ(gs.pal_current_r[1][5], 4);
}
