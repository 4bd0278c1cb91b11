// Picture files: the header, the four bytes of each byte column, and what a
// file that lies about itself can and cannot do.
#include <gtest/gtest.h>

#include <cstring>

#include "pc98/graphics.h"
#include "picture/picture.h"
#include "picture_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using namespace picture_test;

namespace {

// (line, byte column) -> the four plane bytes expected there.
struct Spot {
  int y, c;
  std::array<uint8_t, 4> b;
};

struct FileCase {
  const char* what;
  int stage;
  Bytes file;
  std::vector<Spot> spots;  // every other byte is the background
};

Bytes groups(int n, int first = 1) {
  Bytes b;
  for (int i = 0; i < n * 4; ++i) b.push_back(static_cast<uint8_t>(first + i));
  return b;
}

std::array<uint8_t, 4> four(int first) {
  return {static_cast<uint8_t>(first), static_cast<uint8_t>(first + 1), static_cast<uint8_t>(first + 2),
          static_cast<uint8_t>(first + 3)};
}

// Loads file as the picture of stage; checks the spots and that every other
// byte of the visible planes is the background.
void check_load(const FileCase& c) {
  SCOPED_TRACE(c.what);
  test::TestMachine tm;
  DataDir dir;
  gs.stage = static_cast<int16_t>(c.stage);
  std::strcpy(gs.picture_names[c.stage], "pic");
  dir.write("pic", c.file);
  // Something to clear: the loader starts from clean planes.
  for (int p = 0; p < 4; ++p) std::memset(machine::the_machine().plane[p], 0x5A, 32768);
  ASSERT_EQ(test::exit_status_of([] { load_picture(); }), -1);
  const uint8_t background = c.stage == 3 ? 0xFF : 0x00;
  std::vector<int> expected(32000 * 4, background);
  for (const auto& s : c.spots)
    for (int p = 0; p < 4; ++p) expected[p * 32000 + s.y * 80 + s.c] = s.b[p];
  int wrong = 0;
  for (int p = 0; p < 4; ++p)
    for (int o = 0; o < 32000; ++o)
      if (plane_memory(p)[o] != expected[p * 32000 + o] && ++wrong <= 5)
        ADD_FAILURE() << "plane " << p << " line " << o / 80 << " column " << o % 80 << ": "
                      << int(plane_memory(p)[o]) << " not " << expected[p * 32000 + o];
  EXPECT_FALSE(tm.m().graphics_display);
  EXPECT_NE(tm.row(15).find("data reading."), std::string::npos);
  EXPECT_EQ(tm.row(15).find("data reading."), 34u);
}

}  // namespace

TEST(PictureFile, PlacesEveryByteWhereItsHeaderSays) {
  Bytes full = header(0, 0, 639, 399);
  std::vector<Spot> full_spots;
  for (int y = 0; y < 400; ++y)
    for (int c = 0; c < 80; ++c) {
      const int v = (y * 7 + c * 13) & 0xFF;
      for (uint8_t x : four(v)) full.push_back(x);
      full_spots.push_back({y, c, four(v)});
    }
  const Bytes control = {0x0D, 0x0A, 0x1A, 0x20};
  const std::vector<FileCase> cases = {
      {"the whole screen", 0, full, full_spots},
      {"one byte column of line 100", 0, header(8, 100, 15, 100) + groups(1), {{100, 1, four(1)}}},
      {"the same on the fourth stage's colour-15 ground", 3, header(8, 100, 15, 100) + groups(1), {{100, 1, four(1)}}},
      {"left 4 right 11 is one column, column 0", 0, header(4, 10, 11, 11) + groups(2), {{10, 0, four(1)}, {11, 0, four(5)}}},
      {"top below bottom reads nothing", 0, header(0, 200, 639, 100) + groups(3), {}},
      {"top below bottom on the fourth stage", 3, header(0, 200, 639, 100) + groups(3), {}},
      {"CR, LF, EOF and space bytes are data", 0, header(0, 0, 7, 0) + control, {{0, 0, {0x0D, 0x0A, 0x1A, 0x20}}}},
      {"bytes after the data do not matter", 0, header(16, 5, 23, 5) + groups(9), {{5, 2, four(1)}}},
      {"a short file leaves the rest clear", 0, header(0, 0, 15, 1) + groups(2) + Bytes{1, 2}, {{0, 0, four(1)}, {0, 1, four(5)}}},
      {"a short file on the fourth stage leaves the rest filled", 3, header(0, 0, 15, 0) + groups(1), {{0, 0, four(1)}}},
      // Lines 398..401, columns 79 and 80: only (398, 79) and (399, 79) are on the screen.
      {"a rectangle past the right and bottom edges is clipped", 0, header(632, 398, 647, 401) + groups(8),
       {{398, 79, four(1)}, {399, 79, four(9)}}},
      // Column -1 then 0: the first group is read and dropped.
      {"a rectangle left of the screen is clipped", 0, text_bytes("-08,000,007,000") + groups(2), {{0, 0, four(5)}}},
      // Lines -2 .. 0: only the third group is on the screen.
      {"a rectangle above the screen is clipped", 0, text_bytes("000,-02,007,000") + groups(3), {{0, 0, four(9)}}},
      // Columns -1, 0, 1 on lines 0 and 1; the data ends after line 1's column -1.
      {"a short file past the left edge ends mid-line", 0, text_bytes("-08,000,015,001") + groups(4),
       {{0, 0, four(5)}, {0, 1, four(9)}}},
      {"numbers with spaces before them", 0, text_bytes(" 8, 50, 15,050") + groups(1), {{50, 1, four(1)}}},
  };
  for (const auto& c : cases) check_load(c);
}

TEST(PictureFile, UnreadableFilesEndTheProgramWithTheirPath) {
  struct Case {
    const char* what;
    const char* name;
    bool write;
    Bytes file;
    // The path in the message, escaped: under the data directory ("D/").
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"missing", "nothere", false, {}, "D/nothere"},
      {"a header that is not one", "bad", true, text_bytes("abc,def"), "D/bad"},
      {"an empty file", "empty", true, {}, "D/empty"},
      // Refused names as written, so that the reason shows ("P/pic" exists).
      {"a name that climbs out", "../pic", false, {}, "D/../pic"},
      {"a name with a separator", "a/pic", false, {}, "D/a/pic"},
      {"a name with a backslash", "..\\pic", false, {}, "D/..\\pic"},
      {"the parent directory", "..", false, {}, "D/.."},
      {"an empty name: the directory itself", "", false, {}, "D/"},
      {"a name with a line feed", "pic\n", false, {}, "D/pic\\x0a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestMachine tm;
    DataDir dir;
    dir.write("pic", header(0, 0, 7, 0) + groups(1));  // the file next to it is fine
    if (c.write) dir.write(c.name, c.file);
    gs.stage = 1;
    std::strcpy(gs.picture_names[1], c.name);
    testing::internal::CaptureStderr();
    const int status = test::exit_status_of([] { load_picture(); });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    const std::string d = dir.path().substr(0, dir.path().size() - 1);
    std::string shown = d + c.shown.substr(1);
    if (shown.back() == '/') shown.pop_back();
    EXPECT_NE(err.find("ファイルが読めません。(" + shown + ")"), std::string::npos) << err;
    EXPECT_NE(tm.screen().find("ファイルが読めません。"), std::string::npos);
    EXPECT_EQ(tm.host().bells, 1u);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_memory(p)[0], 0) << "planes are cleared first";
  }
}

TEST(PictureFile, TrainingModeOpensClearsAndPrintsNothing) {
  test::TestMachine tm;
  DataDir dir;
  gs.training_mode = 1;
  std::memset(machine::the_machine().plane[0], 0x33, 100);
  tm.m().graphics_display = true;
  EXPECT_EQ(test::exit_status_of([] { load_picture(); }), -1);
  EXPECT_EQ(plane_memory(0)[50], 0x33);
  EXPECT_TRUE(tm.m().graphics_display);
  EXPECT_EQ(tm.row(15).find("data reading."), std::string::npos);
}
