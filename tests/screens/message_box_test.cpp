// The announcement box: byte-counted centring, the blank window, the pause.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pc98/console.h"
#include "pc98/graphics.h"
#include "puzzle/puzzle_texts.h"
#include "screens/screens.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using test::shows;

namespace {

// Covers rows 0 to 23 in colour 2, so cells the box has drawn in colour 7 can be told from those
// it left alone.
void fill_screen_with(const char* row) {
  set_color(2);
  for (int y = 0; y < 24; ++y) {
    locate(0, y);
    print_dollar(row);
  }
}

}  // namespace

// The column is 40 less half the byte count, rounded down, with the closing "$" included: ten
// full-width characters and "$" make 21 bytes, and 40 - 10 = 30.
TEST(MessageBox, CentredByItsBytes) {
  const struct {
    const char* text;
    const char* shown;
    size_t bytes;
    int column;
  } cases[] = {
      {TEXT_TIME_OVER, "ＴＩＭＥ　ＯＶＥＲ！", 21, 30},
      {TEXT_UNDER_SCORE, "ＵＮＤＥＲ　ＳＣＯＲＥ！", 25, 28},
      {TEXT_ALL_CLEAR, "ＡＬＬ　ＣＬＥＡＲ！", 21, 30},
      {TEXT_TRAINING_END, "Traning END.", 13, 34},
      {"ABCDEFGHIJK$", "ABCDEFGHIJK", 12, 34},  // the "$" counts: not 35
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    EXPECT_EQ(std::strlen(c.text), c.bytes) << c.shown;
    message_box(c.text);
    EXPECT_TRUE(shows(c.column, 13, c.shown)) << tm.row(13);
    // The box starts at column 26, and the cells from there to the text must be blank.
    EXPECT_TRUE(shows(26, 13, std::string(static_cast<size_t>(c.column - 26), ' '))) << tm.row(13);
  }
}

TEST(MessageBox, BlankWindowPauseAndKeys) {
  // Keys are typed and SPACE is held during the pause; neither may shorten it, and none of the
  // typed keys may be left waiting afterwards.
  test::TestMachine tm("wait 50\ntype \"yy\"\nhold SPACE\nwait 100\nrelease SPACE\nwait 1000\n");
  fill_screen_with("################################################################################$");
  fill_planes();
  graphics_on();
  const uint64_t start = tm.now();
  message_box(TEXT_TIME_OVER);
  EXPECT_EQ(tm.now() - start, 300u);
  EXPECT_FALSE(tm.m().graphics_display);
  EXPECT_TRUE(tm.m().typed.empty());
  // The box takes columns 26 to 53 of rows 12 to 14; the "#" at columns 25 and 54 shows that it
  // reaches no further.
  for (int y = 12; y <= 14; ++y) {
    EXPECT_TRUE(shows(25, y, "#")) << tm.row(y);
    EXPECT_TRUE(shows(54, y, "#")) << tm.row(y);
    EXPECT_EQ(tm.color_at(26, y), 7);
    EXPECT_EQ(tm.color_at(53, y), 7);
  }
  EXPECT_TRUE(shows(26, 12, std::string(28, ' '))) << tm.row(12);
  EXPECT_TRUE(shows(26, 14, std::string(28, ' '))) << tm.row(14);
  EXPECT_TRUE(shows(26, 13, "    ＴＩＭＥ　ＯＶＥＲ！    ")) << tm.row(13);
  EXPECT_TRUE(shows(0, 11, std::string(80, '#'))) << tm.row(11);
  EXPECT_TRUE(shows(0, 15, std::string(80, '#'))) << tm.row(15);
}
