// The looks of a cell and a group, and the cursor's moves.
#include <gtest/gtest.h>

#include "pc98/console.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_texts.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::shows;

// Only the top-left cell of the group is set and checked; cell (0, 1) is at text position (6, 3).
// Obstacles look the same in every mode, and an empty cell is visible only under the cursor, as a
// white outline. A coloured cell keeps its colour and changes only its glyph.
TEST(DrawCell, LookByCodeAndMode) {
  const struct {
    int code, mode;
    const char* text;
    int color;
  } cases[] = {
      {CELL_OBSTACLE, MODE_CURSOR, "□", 15}, {CELL_OBSTACLE, MODE_PLAIN, "□", 15}, {CELL_OBSTACLE, MODE_MARKED, "□", 15},
      {CELL_EMPTY, MODE_CURSOR, "□", 7},     {CELL_EMPTY, MODE_PLAIN, "  ", 7},    {CELL_EMPTY, MODE_MARKED, "  ", 7},
      {CELL_BLUE, MODE_CURSOR, "□", 1},      {CELL_RED, MODE_PLAIN, "■", 2},       {CELL_GREEN, MODE_MARKED, "▼", 4},
      {CELL_GREEN, MODE_CURSOR, "□", 4},     {CELL_BLUE, MODE_MARKED, "▼", 1},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    gs.board[1][0] = static_cast<uint8_t>(c.code);
    draw_group(0, 1, c.mode);
    EXPECT_TRUE(shows(6, 3, c.text)) << c.code << "/" << c.mode << ": " << tm.row(3);
    EXPECT_EQ(tm.color_at(6, 3), c.color) << c.code << "/" << c.mode;
  }
}

TEST(DrawGroup, FourCellsInOrder) {
  test::TestMachine tm;
  // put_cells takes the row first and draw_group the column first, so (5, 3) and (3, 5) name the
  // same group. Its top-left cell is at text column 6 + 2 * 3 = 12 and text row 2 + 5 = 7.
  puzzle_test::put_cells(5, 3, {"BR", "GX"});
  draw_group(3, 5, MODE_PLAIN);
  EXPECT_TRUE(shows(12, 7, "■■"));
  EXPECT_TRUE(shows(12, 8, "■□"));
  EXPECT_EQ(tm.color_at(12, 7), 1);
  EXPECT_EQ(tm.color_at(14, 7), 2);
  EXPECT_EQ(tm.color_at(12, 8), 4);
  EXPECT_EQ(tm.color_at(14, 8), 15);
}

// A group reaches one column right and one row down from its corner, so the last valid corner is
// (17, 18). Each position here would touch column 19 or row 20, both outside the field.
TEST(DrawCursor, NothingOutsideTheField) {
  for (auto [x, y] : {std::pair{18, 1}, std::pair{0, 19}, std::pair{18, 19}}) {
    test::TestMachine tm;
    puzzle_test::fill_field(CELL_BLUE);
    gs.cursor_x = static_cast<int16_t>(x);
    gs.cursor_y = static_cast<int16_t>(y);
    // The generation changes when something is drawn, so an equal value afterwards means the call
    // drew nothing.
    const uint64_t before = tm.m().generation;
    draw_cursor();
    EXPECT_EQ(tm.m().generation, before) << x << "," << y;
  }
}

// The two axes are limited separately: from (5, 18), down and right together still move to (6,
// 18). Arrow and keypad keys for one direction are merged before the step, so holding both moves
// one cell and not two.
TEST(MoveCursor, KeysAndEdges) {
  // Snapshot bits: group 7 arrows (up 04, left 08, right 10, down 20), group
  // 8 keypad 8 (08) and 4 (40), group 9 keypad 6 (01) and 2 (08).
  const struct {
    const char* what;
    int x, y;
    uint8_t g7, g8, g9;
    int to_x, to_y;
  } cases[] = {
      {"left at column 0", 0, 5, 0x08, 0, 0, 0, 5},
      {"right at column 17", 17, 5, 0x10, 0, 0, 17, 5},
      {"up at row 1", 5, 1, 0x04, 0, 0, 5, 1},
      {"down at row 18", 5, 18, 0x20, 0, 0, 5, 18},
      {"keypad 4 at column 0", 0, 5, 0, 0x40, 0, 0, 5},
      {"keypad 8 up", 5, 5, 0, 0x08, 0, 5, 4},
      {"keypad 2 down", 5, 5, 0, 0, 0x08, 5, 6},
      {"right and left cancel, down moves", 5, 5, 0x18 | 0x20, 0, 0, 5, 6},
      {"keypad 6 and cursor down: diagonal", 5, 5, 0x20, 0, 0x01, 6, 6},
      {"diagonal at the bottom slides right", 5, 18, 0x20, 0, 0x01, 6, 18},
      {"diagonal into a corner", 17, 18, 0x20, 0, 0x01, 17, 18},
      {"both keys of one direction count once", 5, 5, 0x10, 0, 0x01, 6, 5},
      {"keypad 7, 9, 1, 3 do nothing", 5, 5, 0, 0x04 | 0x10, 0x04 | 0x10, 5, 5},
      {"up and left", 5, 5, 0x04, 0x40, 0, 4, 4},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    puzzle_test::fill_field(CELL_RED);
    gs.cursor_x = static_cast<int16_t>(c.x);
    gs.cursor_y = static_cast<int16_t>(c.y);
    // The key snapshot is written straight into the state, which lets a case combine keys without
    // a script.
    gs.key_group7 = c.g7;
    gs.key_group8 = c.g8;
    gs.key_group9 = c.g9;
    const uint64_t before = tm.m().generation;
    move_cursor();
    EXPECT_EQ(gs.cursor_x, c.to_x) << c.what;
    EXPECT_EQ(gs.cursor_y, c.to_y) << c.what;
    const bool moved = c.to_x != c.x || c.to_y != c.y;
    EXPECT_EQ(tm.m().generation != before, moved) << c.what << ": a move redraws, a refused one draws nothing";
    if (moved) {
      // The expected place is worked out from the target cell: (6, 6) is text column 18 and text
      // row 8.
      const int sx = 6 + 2 * c.to_x, sy = 2 + c.to_y;
      EXPECT_TRUE(shows(sx, sy, "□□")) << c.what;
      EXPECT_TRUE(shows(sx, sy + 1, "□□")) << c.what;
      EXPECT_EQ(tm.color_at(sx, sy), 2) << c.what;
    }
  }
}

TEST(EraseCursor, RestoresPlainAndSelectedLooks) {
  test::TestMachine tm;
  puzzle_test::fill_field(CELL_GREEN);
  // Empties rows 3 and 4 of columns 4 and 5, which the second half of the test puts the cursor
  // over.
  puzzle_test::put_cells(3, 4, {"..", ".."});
  puzzle_test::fresh_selection();
  // A selected group at (5, 5); the cursor at (4, 4) overlaps its top-left.
  gs.sel_count = 1;
  // Picks are stored from index 1, so slot 1 goes with a count of 1.
  gs.sel_x[1] = 5;
  gs.sel_y[1] = 5;
  draw_group(5, 5, MODE_MARKED);
  gs.cursor_x = 4;
  gs.cursor_y = 4;
  draw_cursor();
  EXPECT_TRUE(shows(14, 7, "□")) << tm.row(7);
  erase_cursor();
  // Text column 14 is the cursor's own plain green cell, and the next two belong to the selected
  // group. Erasing has to look up the selection, or the shared cell at (5, 5) would lose its
  // triangle.
  EXPECT_TRUE(shows(14, 7, "■▼▼")) << tm.row(7);
  EXPECT_TRUE(shows(16, 8, "▼▼")) << tm.row(8);

  // Over empty cells the cursor is white outlines; away, blanks again.
  gs.cursor_x = 4;
  gs.cursor_y = 3;
  gs.sel_count = 0;
  draw_cursor();
  EXPECT_TRUE(shows(14, 5, "□□")) << tm.row(5);
  EXPECT_EQ(tm.color_at(14, 5), 7);
  erase_cursor();
  // Four blanks are two cells: emptiness shows again as spaces and not as outlines.
  EXPECT_TRUE(shows(14, 5, "    ")) << tm.row(5);
}
