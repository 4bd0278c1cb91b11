// The frame, the panel and the deal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "machine/compose.h"
#include "machine/png.h"
#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "state/random.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::shows;

namespace {

// Goldens live in the source tree, so a regenerated one replaces the file that later runs compare
// with.
std::string golden_path(const std::string& name) {
  return std::string(TORVA_SOURCE_DIR) + "/tests/puzzle/golden/" + name;
}

// The playfield of a fresh round, as the main flow draws it.
void draw_fresh_playfield(uint32_t seed, int stage = 0, int training = 0) {
  // The seed has to be set before deal_reset, which restarts the generator from it. Stage and
  // training mode must also be in place before drawing, because the stage line and the holes of
  // the fourth stage depend on them.
  deal_seed = seed;
  deal_reset();
  gs.stage = static_cast<int16_t>(stage);
  gs.training_mode = static_cast<int16_t>(training);
  clear_screen();
  draw_playfield();
}

}  // namespace

TEST(Playfield, GoldenTextScreen) {
  test::TestMachine tm;
  draw_fresh_playfield(1);
  const std::string dump = tm.screen();
  const std::string path = golden_path("playfield_seed1.txt");
  // A regenerating run writes the file and skips, so it never reports a pass for comparing the
  // output with itself.
  if (test::regenerate_goldens()) {
    std::ofstream(path, std::ios::binary) << dump;
    GTEST_SKIP() << "wrote " << path;
  }
  const std::string golden = test::read_file(path);
  // An empty result is treated as a missing golden and stops the test before a useless comparison.
  ASSERT_FALSE(golden.empty()) << "missing " << path << " (TORVA_REGEN_GOLDEN=1 writes it)";
  EXPECT_EQ(dump, golden);
}

TEST(Playfield, GoldenShot) {
  test::TestMachine tm;
  draw_fresh_playfield(1);
  std::vector<uint32_t> frame(machine::SCREEN_W * machine::SCREEN_H);
  machine::compose_frame(tm.m(), frame.data());
  const std::string path = golden_path("playfield_seed1.png");
  std::string error;
  if (test::regenerate_goldens()) {
    ASSERT_TRUE(machine::write_png(path, frame.data(), machine::SCREEN_W, machine::SCREEN_H, &error)) << error;
    GTEST_SKIP() << "wrote " << path;
  }
  std::vector<uint32_t> golden;
  int w = 0, h = 0;
  ASSERT_TRUE(machine::read_png(path, golden, &w, &h, &error)) << error << " (TORVA_REGEN_GOLDEN=1 writes it)";
  // The size checks are fatal because the loop below indexes the golden by the frame's length and
  // would read past the end of a smaller image.
  ASSERT_EQ(w, machine::SCREEN_W);
  ASSERT_EQ(h, machine::SCREEN_H);
  // Counting the differing pixels gives one figure on failure instead of a message for each pixel.
  size_t differing = 0;
  for (size_t i = 0; i < frame.size(); ++i) differing += frame[i] != golden[i];
  EXPECT_EQ(differing, 0u) << "pixels differ from " << path;
}

// The vector paths and a front-end's kept frame show the golden screen
// exactly as the portable path does.
TEST(Playfield, FastPathsMatchPortable) {
  // The portable result is the reference for both others. The Composer is new, so its single
  // update has to produce the complete frame.
  test::TestMachine tm;
  draw_fresh_playfield(1);
  const size_t n = machine::SCREEN_W * machine::SCREEN_H;
  std::vector<uint32_t> portable(n), fast(n);
  machine::compose_frame_portable(tm.m(), portable.data());
  machine::compose_frame(tm.m(), fast.data());
  EXPECT_TRUE(fast == portable);
  machine::Composer kept;
  kept.update(tm.m());
  EXPECT_TRUE(std::equal(portable.begin(), portable.end(), kept.frame()));
}

// Each glyph where the frame and panel put it, independent of the goldens.
TEST(Playfield, GlyphPositions) {
  // Positions are in text columns and a full-width glyph takes two, so the two glyphs at column 76
  // end at column 79, the right edge of the screen.
  test::TestMachine tm;
  draw_fresh_playfield(3);
  struct Case {
    int x, y;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "┏━━"},  {76, 0, "━┓"},  {0, 24, "┗━"},  {76, 24, "━┛"},  {0, 1, "┃"},   {0, 23, "┃"},
      {78, 1, "┃"},   {78, 23, "┃"},  {48, 0, "┳"},   {48, 24, "┻"},   {48, 1, "┃"},  {48, 12, "┃"},
      {48, 23, "┃"},  {2, 1, "＼"},   {46, 23, "＼"}, {46, 1, "／"},   {2, 23, "／"}, {4, 2, "＼─"},
      {42, 2, "─／"}, {4, 22, "／─"}, {42, 22, "─＼"}, {4, 3, "│"},   {4, 21, "│"},  {44, 3, "│"},
      {44, 21, "│"},  {60, 2, "ＴＯＲＶＡ"},          {61, 4, "STAGE  1"},           {58, 5, "SCORE     0 点"},
      {51, 14, "色点＝"},                             {55, 15, "┏━━┳━━┳━━┓"},
      {55, 16, "┃    ┃    ┃    ┃"},                   {55, 17, "┃    ┃    ┃    ┃"},
      {55, 18, "┗━━┻━━┻━━┛"},                         {61, 19, "┏━━┓"},
      {61, 20, "┃    ┃"},                             {61, 21, "┃    ┃"},
      {61, 22, "┗━━┛"},                               {57, 23, "倍率＝"},
  };
  for (const Case& c : cases) EXPECT_TRUE(shows(c.x, c.y, c.text)) << c.x << "," << c.y << " " << c.text << "\n"
                                                                    << tm.row(c.y);
  // The frame is white; nothing is drawn on rows 1 and 23 between the
  // strokes and the separator, nor on the scoring rows of the panel.
  EXPECT_EQ(tm.color_at(0, 0), 7);
  EXPECT_EQ(tm.color_at(48, 12), 7);
  EXPECT_EQ(tm.color_at(60, 2), 7);
  EXPECT_TRUE(shows(6, 1, std::string(38, ' ')));
  // Columns 50 to 77 are the inside of the panel, between the separator at 48 and the right frame
  // at 78.
  for (int y = 6; y <= 13; ++y) EXPECT_TRUE(shows(50, y, std::string(28, ' '))) << tm.row(y);
}

// Stage numbers are shown one higher than they are stored, and training mode replaces the whole
// stage text.
TEST(Playfield, StageLineAndTraining) {
  const struct {
    int stage, training;
    const char* line;
  } cases[] = {{0, 0, "STAGE  1"}, {1, 0, "STAGE  2"}, {2, 0, "STAGE  3"}, {3, 0, "STAGE  4"}, {0, 1, "TRANING."}};
  for (const auto& c : cases) {
    test::TestMachine tm;
    draw_fresh_playfield(5, c.stage, c.training);
    EXPECT_TRUE(shows(61, 4, c.line)) << tm.row(4);
  }
}

// 62 one-tick steps of the outer frame, 11 of the separator and 19 two-tick
// steps of the board frame; the deal adds nothing.
TEST(Playfield, AnimationTakesItsTicks) {
  test::TestMachine tm;
  const uint64_t before = tm.now();
  draw_fresh_playfield(1);
  const uint64_t frame_ticks = tm.now() - before;
  // 62 + 11 + 19 * 2 makes 111 ticks; the upper bound leaves two ticks of slack.
  EXPECT_GE(frame_ticks, 111u);
  EXPECT_LE(frame_ticks, 113u);
  const uint64_t deal_start = tm.now();
  fill_board();
  EXPECT_EQ(tm.now(), deal_start);
}

// The pacing survives the counter wrapping past 65535 in the middle.
TEST(Playfield, AnimationAcrossTheWrap) {
  test::TestMachine tm;
  // The counter wraps 36 ticks after this value, during the 62 steps of the outer frame. Elapsed
  // time is taken from the machine's own 64-bit clock, which the wrap does not touch.
  gs.tick_count = 65500;
  const uint64_t before = tm.now();
  draw_fresh_playfield(1);
  EXPECT_GE(tm.now() - before, 111u);
  EXPECT_LE(tm.now() - before, 113u);
}

TEST(Playfield, DealFillsEveryCell) {
  test::TestMachine tm;
  // A stale mark is planted before the deal so that the check for cleared marks below has
  // something to catch.
  gs.cleared_marks[7][3] = 1;
  draw_fresh_playfield(9);
  int dealt = 0;
  // The deal starts at row 1; row 0 above the field stays empty.
  for (int c = 0; c < 19; ++c) EXPECT_EQ(gs.board[0][c], CELL_EMPTY);
  for (int r = 1; r <= 19; ++r) {
    for (int c = 0; c < 19; ++c) {
      const uint8_t code = gs.board[r][c];
      EXPECT_TRUE(code == CELL_BLUE || code == CELL_RED || code == CELL_GREEN) << r << "," << c;
      dealt += code != CELL_EMPTY;
      // Each cell is a "■" in its own colour.
      EXPECT_TRUE(shows(6 + 2 * c, 2 + r, "■"));
      EXPECT_EQ(tm.color_at(6 + 2 * c, 2 + r), code);
      EXPECT_EQ(gs.cleared_marks[r][c], 0);
    }
  }
  // 19 rows of 19 columns.
  EXPECT_EQ(dealt, 361);
}

TEST(Playfield, FourthStageHoles) {
  test::TestMachine tm;
  // The stage is stored from 0, so 3 is the fourth.
  draw_fresh_playfield(9, 3);
  int holes = 0;
  for (int r = 1; r <= 19; ++r) {
    for (int c = 0; c < 19; ++c) {
      // Holes fall on columns 1, 4, 7, 10, 13 and 16 and on rows 2, 5, 8, 11, 14 and 17, which
      // gives 6 * 6 = 36.
      const bool hole = c % 3 == 1 && r % 3 == 2;
      EXPECT_EQ(gs.board[r][c] == CELL_EMPTY, hole) << r << "," << c;
      if (!hole) continue;
      ++holes;
      EXPECT_TRUE(shows(6 + 2 * c, 2 + r, "　"));
      EXPECT_EQ(tm.color_at(6 + 2 * c, 2 + r), 7);
    }
  }
  EXPECT_EQ(holes, 36);
  // The first hole, column 1 on row 2, and then the last, column 16 on row 17.
  EXPECT_TRUE(shows(8, 4, "　")) << tm.row(4);
  EXPECT_TRUE(shows(38, 19, "　")) << tm.row(19);

  // A re-deal at the prompt brings the holes back and drops every mark.
  for (int c = 0; c < 19; ++c) gs.board[5][c] = CELL_OBSTACLE;
  gs.cleared_marks[3][3] = 1;
  fill_board();
  // Row 5 is a hole row: column 1 must turn from obstacle to empty, while column 0 must get a
  // dealt colour.
  EXPECT_EQ(gs.board[5][1], CELL_EMPTY);
  EXPECT_NE(gs.board[5][0], CELL_OBSTACLE);
  EXPECT_EQ(gs.cleared_marks[3][3], 0);
}

TEST(Playfield, SameSeedSameBoard) {
  test::TestMachine tm;
  deal_seed = 1234;
  deal_reset();
  fill_board();
  // Cells are single bytes, so the size of the array is also its cell count, and the copy takes in
  // row 0 as well.
  std::vector<uint8_t> first(&gs.board[0][0], &gs.board[0][0] + sizeof gs.board);
  // Restarts the generator from the unchanged deal_seed; without this the second deal would
  // continue the sequence and differ, as the third does.
  deal_reset();
  fill_board();
  std::vector<uint8_t> second(&gs.board[0][0], &gs.board[0][0] + sizeof gs.board);
  EXPECT_EQ(first, second);
  fill_board();  // the generator runs on: the next deal differs
  std::vector<uint8_t> third(&gs.board[0][0], &gs.board[0][0] + sizeof gs.board);
  EXPECT_NE(first, third);
}

// Blue and red 3/8 each, green 1/4, over many seeds.
TEST(Playfield, DealProportions) {
  test::TestMachine tm;
  // Indexed by cell code; 16 slots reach up to 15, the obstacle's code.
  long count[16] = {};
  const int deals = 300;
  for (int seed = 1; seed <= deals; ++seed) {
    deal_seed = static_cast<uint32_t>(seed);
    deal_reset();
    fill_board();
    for (int r = 1; r <= 19; ++r)
      for (int c = 0; c < 19; ++c) ++count[gs.board[r][c]];
  }
  const double total = deals * 361.0;
  // The three colours have to account for every cell, so no empty cell or obstacle was dealt.
  EXPECT_EQ(count[CELL_BLUE] + count[CELL_RED] + count[CELL_GREEN], static_cast<long>(total));
  // Over 300 * 361 = 108300 cells, independent draws would have a standard deviation of about
  // 0.0015, well inside the tolerance of 0.01. The seeds are fixed, so the outcome is the same on
  // each run.
  EXPECT_NEAR(count[CELL_BLUE] / total, 0.375, 0.01);
  EXPECT_NEAR(count[CELL_RED] / total, 0.375, 0.01);
  EXPECT_NEAR(count[CELL_GREEN] / total, 0.25, 0.01);
}
