// The collapse of marked cells and the stage clear's sweep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "puzzle/puzzle.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::column_of;
using puzzle_test::set_column;
using puzzle_test::shows;

namespace {

// Sets the marks alone and leaves the board cells as they are. The column comes first here, while
// the array is indexed by row first.
void mark(int col, std::initializer_list<int> rows) {
  for (int r : rows) gs.cleared_marks[r][col] = 1;
}

// Sums over the whole array, row 0 included, so a result of 0 proves that no mark is left
// anywhere.
int mark_count() {
  int n = 0;
  for (auto& row : gs.cleared_marks)
    for (uint8_t m : row) n += m;
  return n;
}

}  // namespace

// Each case collapses column 7 of an otherwise green field and then checks the board, the fill,
// the marks, the bells and the screen. The first case marks an obstacle on row 5 and a green cell
// on row 9: both vanish, the four cells above row 5 fall by two, the three between fall by one,
// and the fill drops from 19 to 17.
TEST(CollapseColumns, Cases) {
  // Columns top (row 1) to bottom (row 19); marked rows; fill before.
  const struct {
    const char* what;
    // One character per row, so index 0 is row 1: B, R and G are colours, X an obstacle and a dot
    // an empty cell.
    const char* before;
    std::vector<int> marks;
    // The fill is the height of the stack counted from the bottom, holes included, so its top row
    // is 20 - fill. The short stack with fill 15 starts on row 5, and after one mark its fill is
    // 14 and its top is row 6.
    int fill;
    const char* after;
    int fill_after;
  } cases[] = {
      {"rows 5 and 9 of a full column", "BRGBXGRBGRBBBBBBBBB", {5, 9}, 19, "..BRGBGRBRBBBBBBBBB", 17},
      {"a whitened cell on row 1", ".RGBRGBRGBRGBRGBRGB", {1}, 19, ".RGBRGBRGBRGBRGBRGB", 18},
      {"two on top of each other", "RGBXR..GBRGBRGBRGBR", {6, 7}, 19, "..RGBXRGBRGBRGBRGBR", 17},
      {"every cell marked", "BRGBRGBRGBRGBRGBRGB",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 19, "...................", 0},
      {"an obstacle above a gap falls", "RXGBRGBRGBRGBRGBRG.", {19}, 19, ".RXGBRGBRGBRGBRGBRG", 18},
      {"a hole in the stack falls with it", "G.B.RRRRRRRRRRRRRR.", {19}, 19, ".G.B.RRRRRRRRRRRRRR", 18},
      {"a short stack", "....XRG.BBBBBBBBBBB", {8}, 15, ".....XRGBBBBBBBBBBB", 14},
      {"the bottom row of a short stack", "..............BRGB.", {19}, 5, "...............BRGB", 4},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    puzzle_test::draw_screen(CELL_GREEN);
    set_column(7, c.before);
    gs.column_fill[7] = static_cast<int16_t>(c.fill);
    for (int r : c.marks) gs.cleared_marks[r][7] = 1;
    collapse_columns();
    EXPECT_EQ(column_of(7), c.after) << c.what;
    EXPECT_EQ(gs.column_fill[7], c.fill_after) << c.what;
    EXPECT_EQ(mark_count(), 0) << c.what;
    EXPECT_EQ(tm.host().bells, 2u) << c.what;
    EXPECT_EQ(column_of(6), std::string(19, 'G')) << c.what << ": the next column stays";
    // Row 0 lies above the field and must stay empty. A row has 19 columns, so the modulo keeps
    // the last pass in range by looking at column 0 again.
    for (int r = 0; r < 20; ++r) EXPECT_EQ(gs.board[0][r % 19], CELL_EMPTY);
    // What is on the screen is what the board says.
    for (int r = 1; r <= 19; ++r) {
      // Cells are two text columns wide and the field starts at column 6, so board column 7 is at
      // 6 + 2 * 7 = 20, and board row r is on text row 2 + r.
      const uint8_t code = gs.board[r][7];
      const char* look = code == CELL_OBSTACLE ? "□" : code == CELL_EMPTY ? "  " : "■";
      EXPECT_TRUE(shows(20, 2 + r, look)) << c.what << " row " << r << ": " << tm.row(2 + r);
      // Obstacles and coloured cells are drawn in the colour whose number is their code; a blank
      // has no visible colour to compare.
      if (code != CELL_EMPTY) {
        EXPECT_EQ(tm.color_at(20, 2 + r), code) << c.what << " row " << r;
      }
    }
  }
}

// The two bells belong to the call and not to the marks: two calls without a mark still ring four
// times, while the screen and all fills stay the same.
TEST(CollapseColumns, NoMarksChangesNothing) {
  test::TestMachine tm;
  puzzle_test::draw_screen(CELL_RED);
  const std::string before = tm.screen();
  collapse_columns();
  collapse_columns();
  EXPECT_EQ(tm.screen(), before);
  EXPECT_EQ(tm.host().bells, 4u);
  for (int16_t f : gs.column_fill) EXPECT_EQ(f, 19);
}

// A mark above a column's stack has no cell under it: it goes, nothing moves,
// nothing is read or written outside the board.
TEST(CollapseColumns, MarkAboveTheStackIsDropped) {
  test::TestMachine tm;
  puzzle_test::fill_field(CELL_BLUE);
  set_column(3, "...................");
  gs.column_fill[3] = 0;
  // The marks sit at both ends of a column whose fill is 0, so neither has a stack beneath it to
  // shorten.
  mark(3, {19, 1});
  collapse_columns();
  EXPECT_EQ(gs.column_fill[3], 0);
  EXPECT_EQ(column_of(3), std::string(19, '.'));
  EXPECT_EQ(mark_count(), 0);
}

// The sweep keeps each column's highest obstacle and what lies below it.
TEST(StageClear, Sweep) {
  // In the middle case the highest obstacle is on row 6, so rows 1 to 5 are emptied and the fill
  // becomes 20 - 6 = 14. The second obstacle on row 9 changes nothing, since everything below the
  // highest one is kept.
  const struct {
    const char* what;
    const char* before;
    int fill;
    const char* after;
    int fill_after;
  } cases[] = {
      {"no obstacle: emptied", "BRGBRGBRGBRGBRGBRGB", 19, "...................", 0},
      {"topped by an obstacle: kept", "XRGBRGBRGBRGBRGBRGB", 19, "XRGBRGBRGBRGBRGBRGB", 19},
      {"an obstacle in the middle", "BRG.BXRGXBRGBRGBRGB", 19, ".....XRGXBRGBRGBRGB", 14},
      {"a short stack with gaps above its obstacle", ".......B..GXRRRRRRR", 12, "...........XRRRRRRR", 8},
      {"an obstacle at the bottom", "RRRRRRRRRRRRRRRRRRX", 19, "..................X", 1},
      {"an empty column", "...................", 0, "...................", 0},
  };
  for (const auto& c : cases) {
    // stage_clear waits for SPACE, so the script has to type it once the prompt is on the screen.
    test::TestMachine tm("until \"Push  SPACE  key !\"\ntype \" \"\nwait 100000\n");
    puzzle_test::draw_screen(CELL_BLUE);
    // Column 5 is topped by an obstacle and must survive whole, while the untouched blue column 4
    // has none and must be emptied, so each case also checks that columns are swept independently.
    set_column(5, "XBBBBBBBBBBBBBBBBBB");
    set_column(9, c.before);
    gs.column_fill[9] = static_cast<int16_t>(c.fill);
    puzzle_test::fresh_selection();
    // The cursor covers two columns and two rows, here columns 8 and 9, so it overlaps the column
    // under test.
    gs.cursor_x = 8;
    gs.cursor_y = 4;
    gs.stage = 0;
    stage_clear();
    EXPECT_EQ(column_of(9), c.after) << c.what;
    EXPECT_EQ(gs.column_fill[9], c.fill_after) << c.what;
    EXPECT_EQ(column_of(5), "XBBBBBBBBBBBBBBBBBB") << c.what;
    EXPECT_EQ(column_of(4), std::string(19, '.')) << c.what;
    EXPECT_EQ(mark_count(), 0) << c.what;
    EXPECT_EQ(gs.stage, 1);
  }
}

// The prompt, the wait for SPACE, the wiped screen; the frame goes after
// the second and the third stage only.
TEST(StageClear, PromptFrameAndWipe) {
  const struct {
    int stage;
    // Stages count from 0, so 1 and 2 are the second and third. A full-width blank here means that
    // the corner stroke of the board frame has been erased.
    const char* corner;  // at (4, 2) while the prompt waits
  } cases[] = {{0, "＼"}, {1, "　"}, {2, "　"}};
  for (const auto& c : cases) {
    // The letters x and y must not end the wait. SPACE follows five ticks later, so a return on
    // either letter would fail the elapsed-time check below.
    test::TestMachine tm(
        "until \"Push  SPACE  key !\"\n"
        "expect 10 23 \"Push  SPACE  key !\"\n"
        "expect 4 2 \"" + std::string(c.corner) + "\"\n"
        "type \"xy\"\n"
        "wait 5\n"
        "type \" \"\n"
        "wait 100000\n");
    puzzle_test::draw_screen(CELL_GREEN);
    puzzle_test::fresh_selection();
    gs.cursor_x = 0;
    gs.cursor_y = 1;
    gs.stage = static_cast<int16_t>(c.stage);
    // Graphics are set up before the call so that the zero plane bytes checked afterwards show the
    // wipe, with the display still on.
    fill_planes();
    graphics_on();
    tm.m().type_char(' ');  // typed before the prompt: dropped
    const uint64_t start = tm.now();
    EXPECT_EQ(test::exit_status_of([] { stage_clear(); }), -1) << "stage " << c.stage;
    EXPECT_GE(tm.now() - start, 5u) << "stage " << c.stage << ": returned before its SPACE";
    EXPECT_EQ(gs.stage, c.stage + 1);
    EXPECT_TRUE(tm.m().graphics_display);
    EXPECT_EQ(tm.m().plane[0][100], 0);
    EXPECT_EQ(tm.m().plane[3][32767], 0);
    for (int y = 0; y < 25; ++y) EXPECT_TRUE(shows(0, y, std::string(80, ' '))) << tm.row(y);
  }
}

TEST(DrawBorder, ErasesTheBoardFrame) {
  test::TestMachine tm;
  puzzle_test::draw_screen(CELL_BLUE);
  // The frame is drawn in the current colour, and colour 0 makes the same routine leave blanks, so
  // the colour has to be set first.
  set_color(0);
  draw_border();
  std::string wide;
  // The frame is 21 full-width glyphs wide: 19 cells and one stroke on either side.
  for (int i = 0; i < 21; ++i) wide += "　";
  EXPECT_TRUE(shows(4, 2, wide)) << tm.row(2);
  EXPECT_TRUE(shows(4, 22, wide)) << tm.row(22);
  // Text rows 3 to 21 are board rows 1 to 19. The edge cells next to the erased strokes must still
  // be there.
  for (int y = 3; y <= 21; ++y) {
    EXPECT_TRUE(shows(4, y, "　■")) << tm.row(y);
    EXPECT_TRUE(shows(42, y, "■　")) << tm.row(y);
    EXPECT_EQ(tm.color_at(4, y), 0);
  }
  // The outer strokes stay.
  EXPECT_TRUE(shows(2, 1, "＼")) << tm.row(1);
  EXPECT_TRUE(shows(46, 23, "＼")) << tm.row(23);
}
