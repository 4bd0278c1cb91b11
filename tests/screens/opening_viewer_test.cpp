// The opening's frames and fade; the picture viewer over the built-in pack.
#include <gtest/gtest.h>

#include <cstring>

#include "pc98/graphics.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "screens/screens.h"
#include "screens_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using namespace screens_test;

namespace {

// Null turns recording off, so palette writes outside the watched call are ignored.
std::vector<std::array<int, 4>>* entry_writes = nullptr;  // index, r, g, b
// Collects one entry's number and levels until the write that completes it.
std::array<int, 4> pending;

// An entry counts as written when its blue level arrives at port AEh, so this relies on blue
// coming after the number, red and green. Entries that are never given a blue level are not
// recorded.
void watch_palette(int port, uint8_t v) {
  if (entry_writes == nullptr) return;
  switch (port) {
    case 0xA8: pending[0] = v; break;
    case 0xAC: pending[1] = v; break;
    case 0xAA: pending[2] = v; break;
    case 0xAE:
      pending[3] = v;
      entry_writes->push_back(pending);
      break;
  }
}

}  // namespace

// The script checks the pieces and the flashing title while opening runs; the palette writes, the
// elapsed time and the final screen are checked after it returns.
TEST(Opening, PiecesFlyInThenTheTitleFlashesAndFades) {
  TempFile after_frame_1;
  // Frame 1 comes 8 ticks in, frame 2 at 16.
  test::TestMachine tm("type \"abc\"\nwait 12\n"
                       "expect 35 1 \"Ｔ\"\nexpect 35 23 \"Ｏ\"\nexpect 6 12 \"Ｒ\"\nexpect 39 1 \"Ｖ\"\n"
                       "expect 73 12 \"Ａ\"\nexpect 44 1 \"Ｖ\"\nexpect 43 23 \"Ａ\"\nscreen " +
                       after_frame_1.path() + "\n" + "wait 95\nexpect 35 12 \"ＴＯＲＶＡ\"\nwait 10\n" +
                       "expect 35 12 \"　　　　　\"\nwait 600\n");
  std::vector<std::array<int, 4>> writes;
  entry_writes = &writes;
  // The test machine made itself the current one when it was built, so the observer is attached to
  // the machine that opening will use.
  machine::the_machine().port_observer = watch_palette;
  opening();
  machine::the_machine().port_observer = nullptr;
  entry_writes = nullptr;
  // Nothing else on screen after frame 1 but the seven pieces.
  const Dump d = read_dump(after_frame_1.path());
  ASSERT_FALSE(d.empty());
  int glyphs = 0;
  // Each full-width character takes three bytes in the UTF-8 dump, so the bytes that are not
  // spaces, divided by three, give the number of characters.
  for (const auto& row : d.rows) glyphs += static_cast<int>(row.size() - std::count(row.begin(), row.end(), ' ')) / 3;
  EXPECT_EQ(glyphs, 7);

  // Entry 0: white, then 14 down to 0; nothing else is written.
  ASSERT_EQ(writes.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    // The first write is the flash to 15; after it i = 1 gives 14 and i = 15 gives 0.
    const int v = i == 0 ? 15 : 15 - i;
    EXPECT_EQ(writes[i], (std::array<int, 4>{0, v, v, v})) << i;
  }
  // 13 frames of 8 ticks, 5, 100, 15 steps of 10.
  EXPECT_EQ(tm.now(), 359u);
  EXPECT_FALSE(tm.m().graphics_display);
  EXPECT_EQ(tm.m().typed.size(), 3u) << "the opening reads no key";
  const Dump end = parse_dump(tm.screen());
  EXPECT_EQ(end.colour(35, 12), 7);
  EXPECT_EQ(end.colour(45, 11), 0) << "the figure is drawn in black";
  EXPECT_NE(end.rows[12].find("ＴＯＲＶＡ"), std::string::npos);
  EXPECT_NE(end.rows[10].find("━ ┳ ┳ ━ "), std::string::npos);
  EXPECT_NE(end.rows[14].find("━ ┻ ┻ ━ "), std::string::npos);
}

// The script is built with one stop for each picture expected: it checks the name, dumps the
// screen, types a key other than SPACE and only then SPACE. A last picture of -1 stands for none,
// so the script goes straight from one message to the other.
TEST(PictureViewer, ShowsEveryPictureOnceAtItsTrueColours) {
  struct Case {
    int last;
    std::vector<const char*> labels;
  };
  const std::vector<Case> cases = {
      {-1, {}}, {0, {"ゆかり"}}, {3, {"ゆかり", "千春", "ミドリ", "夕子"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    std::vector<std::unique_ptr<TempFile>> dumps;
    std::string script = "until \"CG MODE.\"\n";
    for (size_t i = 0; i < c.labels.size(); ++i) {
      // Held by pointer because a TempFile deletes its file when destroyed; the files must last
      // until they are read after the run.
      dumps.push_back(std::make_unique<TempFile>());
      script += "until \"Push  SPACE  key !\"\nexpect 1 1 \"" + std::string(c.labels[i]) + "\"\nscreen " +
                dumps.back()->path() + "\ntype \"x\"\nwait 2\ntype \" \"\nwait 1\n";
    }
    script += "until \"GAME START.\"\nwait 200\n";
    test::TestMachine tm(script);
    builtin_pack_in_use = true;
    load_picture_list();
    gs.picture_last = static_cast<int16_t>(c.last);
    gs.stage = 0;
    ASSERT_EQ(test::exit_status_of([] { picture_viewer(); }), -1);
    // The stage must come back as it was, whatever number of pictures has been shown.
    EXPECT_EQ(gs.stage, 0);
    for (size_t i = 0; i < c.labels.size(); ++i) {
      const Dump d = read_dump(dumps[i]->path());
      ASSERT_FALSE(d.empty());
      // The last picture has its text in colour 0 and the ones before it in colour 7, so with a
      // last index of 3 only the fourth label is expected in 0.
      const int colour = static_cast<int>(i) == c.last ? 0 : 7;
      EXPECT_EQ(d.colour(10, 23), colour) << "picture " << i;
      EXPECT_EQ(d.colour(1, 1), colour) << "picture " << i;
      EXPECT_EQ(d.rows[15].find_first_not_of(' '), std::string::npos) << "data reading. erased";
    }
    if (c.last >= 0) {
      // The last picture's own colours, straight from its targets.
      for (int i = 1; i < 16; ++i) EXPECT_EQ(tm.m().palette[i][0], gs.pal_target_r[c.last][i]) << i;
    } else {
      // The two messages take 300 ticks together, which leaves 10 to spare.
      EXPECT_LE(tm.now(), 310u) << "150 ticks of CG MODE., 150 of GAME START.";
    }
    EXPECT_FALSE(tm.m().graphics_display);
    EXPECT_NE(tm.row(12).find("GAME START."), std::string::npos);
    builtin_pack_in_use = false;
  }
}

// Pictures are available up to index 3, so the training flag alone accounts for the call returning
// without a single tick passing.
TEST(PictureViewer, TrainingModeShowsNothing) {
  test::TestMachine tm;
  gs.training_mode = 1;
  gs.picture_last = 3;
  picture_viewer();
  EXPECT_EQ(tm.now(), 0u);
  EXPECT_EQ(tm.row(12).find("GAME START."), std::string::npos);
}
