// rgb.dat: the count byte, the name fields and the palettes, byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "picture/picture.h"
#include "picture_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using namespace picture_test;

namespace {

// Pairs the raw bytes of a list file with what load_picture_list must leave in the game state.
// Each test writes its bytes as rgb.dat into a temporary data directory, runs the loader and then
// inspects the last index, the names and the signed palette targets. The layout is one count byte,
// then entries of 56 bytes: eight for the name and 48 for sixteen colours of red, green and blue.
// Runs that may end the program go through exit_status_of.
struct ListCase {
  const char* what;
  Bytes file;
  int picture_last;
  std::vector<std::string> names;  // slots 0..5
  // (entry, colour, r, g, b) spot checks
  std::vector<std::array<int, 5>> colours;
};

Bytes bytes(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

}  // namespace

TEST(PictureList, ReadsEveryLayoutAsWritten) {
  // The first byte is the index of the last entry, so 3 announces four.
  const Bytes four = bytes({3}) + list_entry("pic0", 0) + list_entry("pic1", 1) + list_entry("pic2", 2) +
                     list_entry("pic3", 3);
  // The line feed is the eighth name byte and stays in the name. The palette then starts with 9,
  // 8, 7, and 45 more bytes complete its 48.
  Bytes seven_lf = bytes({0}) + text_bytes("abcdefg\n") + bytes({9, 8, 7});
  seven_lf.resize(seven_lf.size() + 45, 5);
  // Eight name bytes, then a line feed: it is colour 0's red, and all moves by one.
  Bytes eight_lf = bytes({0}) + text_bytes("abcdefgh\n") + bytes({1, 2, 3, 4});
  // The name field ends before the line feed, so the palette reads 10, 1, 2 for colour 0 and 3, 4,
  // 6 for colour 1, the 6 being the first filler byte.
  eight_lf.resize(1 + 8 + 48, 6);
  Bytes high = bytes({0}) + list_entry("p", 0);
  // Offset 9 is the first palette byte, after one count byte and eight of name. 80h, FFh and 10h
  // become -128, -1 and 16.
  high[9] = 0x80;
  high[10] = 0xFF;
  high[11] = 0x10;
  // More entries than the tables hold: six are read, the rest ignored.
  Bytes many = bytes({200});
  // Eight entries are present and the count byte claims far more; the last index must still stop
  // at 5.
  for (int i = 0; i < 8; ++i) many = many + list_entry("n" + std::to_string(i), i);
  const std::vector<ListCase> cases = {
      {"four 56-byte entries", four, 3, {"pic0", "pic1", "pic2", "pic3", "", ""},
       {{0, 0, 0, 16, 32}, {3, 15, 18, 34, 50 & 0x7F}, {2, 5, 7, 23, 39}}},
      {"seven bytes and a line feed", seven_lf, 0, {"abcdefg\n", "", "", "", "", ""}, {{0, 0, 9, 8, 7}}},
      {"eight bytes and a line feed", eight_lf, 0, {"abcdefgh", "", "", "", "", ""}, {{0, 0, 10, 1, 2}, {0, 1, 3, 4, 6}}},
      {"empty file", Bytes{}, -1, {"", "", "", "", "", ""}, {}},
      {"bytes of 80h and up are negative, no range test", high, 0, {"p", "", "", "", "", ""}, {{0, 0, -128, -1, 16}}},
      {"a count byte above five", many, 5, {"n0", "n1", "n2", "n3", "n4", "n5"}, {{5, 0, 5, 21, 37}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestMachine tm;
    DataDir dir;
    dir.write("rgb.dat", c.file);
    load_picture_list();
    EXPECT_EQ(gs.picture_last, c.picture_last);
    for (int i = 0; i < PICTURE_SLOTS; ++i) EXPECT_EQ(std::string(gs.picture_names[i]), c.names[i]) << "slot " << i;
    // For the entries made by list_entry, red is entry plus colour, green 16 more and blue 32
    // more: entry 3, colour 15 is 18, 34, 50.
    for (const auto& [e, j, r, g, b] : c.colours) {
      EXPECT_EQ(gs.pal_target_r[e][j], r) << "entry " << e << " colour " << j;
      EXPECT_EQ(gs.pal_target_g[e][j], g) << "entry " << e << " colour " << j;
      EXPECT_EQ(gs.pal_target_b[e][j], b) << "entry " << e << " colour " << j;
    }
  }
}

TEST(PictureList, ShortFileReadsPaletteAsFFhAndLeavesNamesAlone) {
  test::TestMachine tm;
  DataDir dir;
  std::strcpy(gs.picture_names[1], "old");
  // Count 1, entry 0 cut after colour 1's red byte; entry 1 never starts.
  Bytes file = bytes({1}) + list_entry("first", 0);
  // One count byte, eight of name and four of palette: all of colour 0 and the red of colour 1.
  file.resize(1 + 8 + 4);
  dir.write("rgb.dat", file);
  load_picture_list();
  EXPECT_EQ(gs.picture_last, 1);
  EXPECT_STREQ(gs.picture_names[0], "first");
  EXPECT_EQ(gs.pal_target_r[0][1], 1);
  // Past the end of the file a palette byte reads as FFh, which is -1 in a signed byte.
  EXPECT_EQ(gs.pal_target_g[0][1], -1);
  EXPECT_EQ(gs.pal_target_b[0][15], -1);
  // A name that cannot be read keeps its old text, although the palette of the same entry is
  // overwritten.
  EXPECT_STREQ(gs.picture_names[1], "old");
  EXPECT_EQ(gs.pal_target_r[1][0], -1);
}

TEST(PictureList, MissingFileEndsWithItsFullPathAndStatusOne) {
  test::TestMachine tm;
  DataDir dir;
  testing::internal::CaptureStderr();
  const int status = test::exit_status_of([] { load_picture_list(); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  const std::string line = "Can't open file.<" + dir.path() + "rgb.dat>";
  EXPECT_NE(tm.screen().find(line), std::string::npos) << tm.screen();
  EXPECT_NE(err.find(line), std::string::npos) << err;
  EXPECT_EQ(tm.host().bells, 1u);
}

TEST(PictureList, TrainingModeOpensNothing) {
  test::TestMachine tm;
  DataDir dir;  // no rgb.dat
  gs.training_mode = 1;
  // 7 is more than the loader stores, even for a count byte of 200, so finding it afterwards shows
  // that the field was not written.
  gs.picture_last = 7;
  // -1 means that the call returned. Trying to open the absent rgb.dat would have ended it with
  // status 1.
  EXPECT_EQ(test::exit_status_of([] { load_picture_list(); }), -1);
  EXPECT_EQ(gs.picture_last, 7);
  EXPECT_EQ(tm.row(0).find_first_not_of(' '), std::string::npos);
}
