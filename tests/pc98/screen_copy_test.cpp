// Text screen save, restore and the one-row scroll of the wipes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc98/console.h"
#include "pc98/screen_copy.h"
#include "test_support.h"

namespace {

// Prepares two rows that differ in letters and colour, so that a copied cell shows where it came
// from. The tests then move rectangles of cells with scroll_region_down, whose bounds are
// inclusive, or save, overwrite and restore the whole screen. Results are read from the machine's
// text cells, and failed allocations are simulated through its counter.
void fill_abc(test::TestMachine& tm) {
  (void)tm;
  torva::set_color(2);
  torva::locate(0, 3);
  torva::print_dollar("ABCDEFGHIJ$");
  torva::set_color(4);
  torva::locate(0, 4);
  torva::print_dollar("abcdefghij$");
}

TEST(ScrollRegionDown, MovesOneRowWithinTheColumns) {
  test::TestMachine tm;
  fill_abc(tm);
  // Left 2, top 3, right 5, bottom 4: CDEF of row 3 lands on cdef of row 4, and row 3 itself
  // stays. The colour travels with each character, hence the check of every column below.
  torva::scroll_region_down(2, 3, 5, 4);
  EXPECT_EQ(tm.row(3).substr(0, 10), "ABCDEFGHIJ");
  EXPECT_EQ(tm.row(4).substr(0, 10), "abCDEFghij");
  for (int x = 0; x < 10; ++x) EXPECT_EQ(tm.color_at(x, 4), (x >= 2 && x <= 5) ? 2 : 4) << x;
}

TEST(ScrollRegionDown, EmptyRectanglesChangeNothing) {
  struct Case {
    // In turn: a single row with no row below it to fill, a bottom above the top, and a right edge
    // left of the left edge.
    int left, top, right, bottom;
  } cases[] = {{2, 5, 10, 5}, {2, 4, 10, 3}, {6, 3, 5, 4}};
  for (const auto& c : cases) {
    test::TestMachine tm;
    fill_abc(tm);
    std::string before = tm.screen();
    torva::scroll_region_down(c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(tm.screen(), before) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
  }
}

TEST(ScrollRegionDown, SplitsAFullWidthCharacterAtTheEdge) {
  test::TestMachine tm;
  torva::locate(3, 6);
  torva::print_dollar("\x81\xa1\x81\xa1$");  // ■■ at columns 3..6
  torva::scroll_region_down(4, 6, 5, 7);       // the right half of one, the left of the next
  // Cells are copied one by one, with no regard for pairs. 2382h is the right half of the first
  // square and 2302h the left half of the second; they differ by 80h.
  EXPECT_EQ(tm.m().cell_code(4, 7), 0x2382);
  EXPECT_EQ(tm.m().cell_code(5, 7), 0x2302);
  EXPECT_EQ(tm.m().cell_code(3, 7), ' ');
  EXPECT_EQ(tm.m().cell_code(6, 7), ' ');
}

TEST(ScrollRegionDown, TheWipeOfTheCallersBlanksTheRectangle) {
  test::TestMachine tm;
  for (int y = 12; y <= 14; ++y) {
    torva::locate(20, y);
    torva::print_dollar("OLD CONTENT OLD CONTENT OLD CONTENT OLD$");
  }
  torva::locate(26, 12);
  torva::print_dollar("                            $");
  // The first row was blanked by the 28 spaces, columns 26 to 53. The pass at 12 brings the blanks
  // to row 13, the pass at 13 to row 14, and the pass at 14 covers one row and changes nothing.
  for (int t = 12; t <= 14; ++t) torva::scroll_region_down(26, t, 53, 14);
  for (int y = 12; y <= 14; ++y) {
    EXPECT_EQ(tm.row(y).substr(26, 28), std::string(28, ' ')) << y;
    EXPECT_EQ(tm.row(y).substr(20, 6), "OLD CO") << y;
  }
}

TEST(SaveRestore, GivesBackCharactersAndAttributes) {
  test::TestMachine tm;
  fill_abc(tm);
  std::string before = tm.screen();
  ASSERT_EQ(torva::save_text_screen(), 0);
  torva::clear_screen();
  torva::set_color(13);
  torva::locate(40, 20);
  // Seven characters from column 40 leave the cursor at column 47, which the restore must not move
  // back.
  torva::print_dollar("over it$");
  torva::restore_text_screen();
  EXPECT_EQ(tm.screen(), before);
  // The cursor and colour are as the drawing left them.
  EXPECT_EQ(tm.m().con.x, 47);
  EXPECT_EQ(tm.m().con.attr, 0xA5);
  // Restoring also gives up the copy.
  EXPECT_FALSE(torva::text_screen_saved());
}

TEST(SaveRestore, AllocationFailures) {
  // With 0 the first allocation fails; with 1 the first succeeds and a later one fails. Both must
  // end with nothing kept as saved.
  for (int succeed_first : {0, 1}) {
    test::TestMachine tm;
    fill_abc(tm);
    // Only these two rows are compared, because the error message changes the screen elsewhere.
    std::string before_rows = tm.row(3) + tm.row(4);
    torva::locate(0, 10);
    machine::the_machine().alloc_fail_after = succeed_first;
    EXPECT_EQ(torva::save_text_screen(), 1);
    EXPECT_FALSE(torva::text_screen_saved());
    // The message goes to the standard error stream: the screen, at the cursor.
    EXPECT_EQ(tm.m().cell_code(0, 10), 0x6105);  // メ, JIS 2561
    // Restoring without a copy does nothing; scrolling without memory neither.
    torva::locate(0, 12);
    torva::print_dollar("still here$");
    torva::restore_text_screen();
    // Memory is still refused here. A scroll that went ahead would put row 3's letters on row 4.
    torva::scroll_region_down(0, 3, 79, 4);
    EXPECT_EQ(tm.row(3) + tm.row(4), before_rows);
    EXPECT_EQ(tm.row(12).substr(0, 10), "still here");
    machine::the_machine().alloc_fail_after = -1;
  }
}

}  // namespace
