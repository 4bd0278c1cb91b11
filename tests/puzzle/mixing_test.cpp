// Mixing three groups: whitened and hardened cells, the score and the
// reckoning as printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/puzzle.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::pick;
using puzzle_test::shows;

namespace {

struct Group {
  int x, y;
  const char* top;
  const char* bottom;
};

// Deals the groups onto an all-blue board and picks them in order.
void pick_groups(const std::vector<Group>& groups) {
  for (const Group& g : groups) puzzle_test::put_cells(g.y, g.x, {g.top, g.bottom});
  for (const Group& g : groups) ASSERT_EQ(pick(g.x, g.y), 0) << g.x << "," << g.y;
}

// Rows of the board picture, columns 0..n-1.
std::string board_row(int r, int from, int n) {
  std::string s;
  for (int c = from; c < from + n; ++c) s.push_back(puzzle_test::char_of(gs.board[r][c]));
  return s;
}

std::string marks_row(int r, int from, int n) {
  std::string s;
  for (int c = from; c < from + n; ++c) s.push_back(gs.cleared_marks[r][c] ? 'm' : '.');
  return s;
}

struct Fixture {
  test::TestMachine tm;
  Fixture() {
    puzzle_test::draw_screen(CELL_BLUE);
    puzzle_test::fresh_selection();
    gs.score = 0;
  }
  void expect_reckoning(const char* whites, const char* failed, const char* total, const char* gain) {
    EXPECT_TRUE(shows(58, 9, whites)) << tm.row(9);
    EXPECT_TRUE(shows(52, 10, failed)) << tm.row(10);
    EXPECT_TRUE(shows(52, 11, "━━━━━━━━━━━━")) << tm.row(11);
    EXPECT_TRUE(shows(65, 12, total)) << tm.row(12);
    EXPECT_TRUE(shows(51, 13, gain)) << tm.row(13);
    for (int y = 9; y <= 13; ++y) EXPECT_EQ(tm.color_at(66, y), 5) << "row " << y << " in cyan";
  }
};

}  // namespace

TEST(ConfirmSelection, FewerThanThreeDoesNothing) {
  for (int picked = 0; picked < 3; ++picked) {
    Fixture f;
    puzzle_test::put_cells(1, 0, {"BRG.", "RGB."});
    for (int i = 0; i < picked; ++i) ASSERT_EQ(pick(i, 1), 0);
    const uint64_t bells = f.tm.host().bells, drawn = f.tm.m().generation;
    EXPECT_EQ(confirm_selection(), -1);
    EXPECT_EQ(gs.sel_count, picked);
    EXPECT_EQ(f.tm.host().bells, bells);
    EXPECT_EQ(f.tm.m().generation, drawn);
    EXPECT_EQ(gs.score, 0);
  }
}

// Blue blue red green; red red blue blue; green green empty red.
TEST(ConfirmSelection, WorkedExample) {
  Fixture f;
  pick_groups({{0, 1, "BB", "RG"}, {4, 1, "RR", "BB"}, {8, 1, "GG", ".R"}});
  ASSERT_EQ(gs.multiplier, 8);
  gs.cursor_x = 14;
  gs.cursor_y = 10;
  const uint64_t bells = f.tm.host().bells;
  EXPECT_EQ(confirm_selection(), 0);
  EXPECT_EQ(f.tm.host().bells, bells + 1);
  EXPECT_EQ(gs.score, 800);
  // Nine cells whitened and marked; the bottom-left red and blue harden,
  // the empty one stays empty and unmarked.
  EXPECT_EQ(board_row(1, 0, 10), "..BB..BB..");
  EXPECT_EQ(board_row(2, 0, 10), "X.BBX.BB..");
  EXPECT_EQ(marks_row(1, 0, 10), "mm..mm..mm");
  EXPECT_EQ(marks_row(2, 0, 10), ".m...m...m");
  EXPECT_TRUE(shows(6, 3, "    ■■    ■■    ")) << f.tm.row(3);
  EXPECT_TRUE(shows(6, 4, "□  ■■□  ■■    ")) << f.tm.row(4);
  EXPECT_EQ(f.tm.color_at(6, 4), 15);
  f.expect_reckoning("白3個×４０= 120", "－) 残り1個×２０=  20", "合計= 100", "得点＝合計×倍率 8= 800");
  EXPECT_TRUE(shows(64, 5, "  800")) << f.tm.row(5);
  EXPECT_EQ(f.tm.color_at(68, 5), 7);
  // The turn is over: a free selection and the cursor back.
  EXPECT_EQ(gs.sel_count, 0);
  EXPECT_EQ(gs.multiplier, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(gs.sel_x[i], -1);
  for (uint8_t m : gs.mix_colors) EXPECT_EQ(m, 0);
  EXPECT_TRUE(shows(34, 12, "□□")) << f.tm.row(12);
}

TEST(ConfirmSelection, FourWhites) {
  Fixture f;
  pick_groups({{0, 1, "BB", "BB"}, {3, 1, "RR", "RR"}, {6, 1, "GG", "GG"}});
  EXPECT_EQ(confirm_selection(), 0);
  EXPECT_EQ(gs.score, 480);
  int whitened = 0;
  for (int r = 1; r <= 19; ++r)
    for (int c = 0; c < 19; ++c) whitened += gs.cleared_marks[r][c];
  EXPECT_EQ(whitened, 12);
  f.expect_reckoning("白4個×４０= 160", "－) 残り0個×２０=   0", "合計= 160", "得点＝合計×倍率 3= 480");
}

// Where all three groups are empty, the position neither whitens nor fails.
TEST(ConfirmSelection, AllEmptyPositionCostsNothing) {
  Fixture f;
  pick_groups({{0, 1, "BR", ".."}, {3, 1, "RG", ".."}, {6, 1, "GB", ".."}});
  EXPECT_EQ(confirm_selection(), 0);
  EXPECT_EQ(gs.score, 720);
  f.expect_reckoning("白2個×４０=  80", "－) 残り0個×２０=   0", "合計=  80", "得点＝合計×倍率 9= 720");
}

// Turns of failures: the score goes below zero and is printed with its
// sign in the five-column field; a loss past -999 overruns "%4d".
TEST(ConfirmSelection, FailuresBelowZero) {
  Fixture f;
  pick_groups({{0, 1, "BB", "BB"}, {2, 1, "RR", "RR"}, {4, 1, "BR", "BR"}});
  EXPECT_EQ(confirm_selection(), 0);
  EXPECT_EQ(gs.score, -320);
  EXPECT_EQ(board_row(1, 0, 6), "XXXXXX");
  f.expect_reckoning("白0個×４０=   0", "－) 残り4個×２０=  80", "合計= -80", "得点＝合計×倍率 4=-320");
  EXPECT_TRUE(shows(64, 5, " -320")) << f.tm.row(5);

  pick_groups({{0, 5, "BR", "G."}, {2, 5, "BR", ".G"}, {4, 5, "RB", "B."}});
  ASSERT_EQ(gs.multiplier, 13);
  EXPECT_EQ(confirm_selection(), 0);
  EXPECT_EQ(gs.score, -1360);
  EXPECT_TRUE(shows(64, 5, "-1360")) << f.tm.row(5);
  EXPECT_TRUE(shows(51, 13, "得点＝合計×倍率13=-1040")) << f.tm.row(13);
  // Empty cells stay empty and unmarked whatever their position's outcome.
  EXPECT_EQ(board_row(5, 0, 6), "XXXXXX");
  EXPECT_EQ(board_row(6, 0, 6), "X..XX.");
  EXPECT_EQ(marks_row(6, 0, 6), "......");
}

// Overlapping groups: a shared cell first hardened by a failed position is
// whitened by a later white one; one whitened first stays empty.
TEST(ConfirmSelection, SharedCells) {
  const struct {
    const char* what;
    const char* row1;
    const char* row2;
    const char* g3_top;
    const char* g3_bottom;
    int gain;
    const char* after1;
    const char* after2;
    const char* marks1;
    const char* marks2;
    const char* g3_after_top;
    const char* g3_after_bottom;
  } cases[] = {
      {"hardened, then whitened", "BBR", "GRB", "BG", "BG", 700, "X..", "...", ".mm", "mmm", "X.", ".."},
      {"whitened, then a failed position", "RBB", "BBB", "GB", "RR", -120, "..X", "XXX", "mm.", "...", ".X", "XX"},
  };
  for (const auto& c : cases) {
    Fixture f;
    puzzle_test::put_cells(1, 0, {c.row1, c.row2});
    puzzle_test::put_cells(5, 10, {c.g3_top, c.g3_bottom});
    ASSERT_EQ(pick(0, 1), 0) << c.what;
    ASSERT_EQ(pick(1, 1), 0) << c.what;
    ASSERT_EQ(pick(10, 5), 0) << c.what;
    EXPECT_EQ(confirm_selection(), 0);
    EXPECT_EQ(gs.score, c.gain) << c.what << ": positions are counted, not cells";
    EXPECT_EQ(board_row(1, 0, 3), c.after1) << c.what;
    EXPECT_EQ(board_row(2, 0, 3), c.after2) << c.what;
    EXPECT_EQ(marks_row(1, 0, 3), c.marks1) << c.what;
    EXPECT_EQ(marks_row(2, 0, 3), c.marks2) << c.what;
    EXPECT_EQ(board_row(5, 10, 2), c.g3_after_top) << c.what;
    EXPECT_EQ(board_row(6, 10, 2), c.g3_after_bottom) << c.what;
    // Every mark lies on an empty cell.
    for (int r = 1; r <= 19; ++r)
      for (int col = 0; col < 19; ++col)
        if (gs.cleared_marks[r][col]) {
          EXPECT_EQ(gs.board[r][col], CELL_EMPTY) << c.what;
        }
  }
}
