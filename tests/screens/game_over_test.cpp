// The result screen: the wipe, the fourth stage's replay, the fade, the retry
// question and the ending.
#include <gtest/gtest.h>

#include <cstring>

#include "pc98/graphics.h"
#include "picture/picture.h"
#include "puzzle/puzzle.h"
#include "screens/screens.h"
#include "screens/screens_texts.h"
#include "screens_test_util.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva;
using namespace screens_test;

namespace {

// Only the red level of entry 0 is kept, each write with its time, so the test can check the
// spacing of the steps as well as their values.
struct Fade {
  std::vector<std::pair<uint64_t, int>> writes;  // (time, red) of entry 0
};
// The observer gets only a port and a value, so it finds its recorder and clock through these
// globals. Null here means not recording; it is tested before fade_clock is used, so the clock has
// to be valid only while a Fade is set.
Fade* fade_seen = nullptr;
test::TestMachine* fade_clock = nullptr;
// The entry number and its colour level arrive in separate port writes, so the last number
// selected is remembered between calls.
int port_index = 0;

// Port A8h selects a palette entry and port ACh carries its red level. Levels written while
// another entry is selected are dropped.
void watch_entry_0(int port, uint8_t v) {
  if (port == 0xA8) port_index = v;
  if (port == 0xAC && port_index == 0 && fade_seen != nullptr) fade_seen->writes.push_back({fade_clock->now(), v});
}

}  // namespace

// Each answer runs on a fresh machine. Only y and Y bring game_over back as a normal return; the
// other answers, ESC included, end the program with status 0.
TEST(GameOver, RetryQuestionTakesOnlyYes) {
  struct Case {
    const char* answer;  // script line
    int status;          // -1: game_over returned for a retry
  };
  const std::vector<Case> cases = {
      {"type \"y\"", -1}, {"type \"Y\"", -1}, {"type \"n\"", 0},
      {"type \"N\"", 0},  {"press ESC", 0},   {"type \"q\"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    TempFile dump;
    // The screen is dumped before the answer is typed, because a retry leaves the text blank and
    // the result could no longer be read.
    test::TestMachine tm("until \"ＲＥＴＲＹ？(y/n)\"\nscreen " + dump.path() + "\n" + c.answer + "\nwait 5\n");
    gs.stage = 1;
    // A negative score checks the sign inside the padded field: five columns after the colon give
    // two spaces and then -20.
    gs.score = -20;
    Fade fade;
    fade_seen = &fade;
    fade_clock = &tm;
    machine::the_machine().port_observer = watch_entry_0;
    const int status = test::exit_status_of([] { game_over(); });
    // The observer is taken off before the recorded writes are examined, and fade_seen is cleared
    // before the local Fade it points to goes out of scope.
    machine::the_machine().port_observer = nullptr;
    fade_seen = nullptr;
    EXPECT_EQ(status, c.status);

    // The dump file starts out empty, so no rows here means that the script never got as far as
    // the question.
    const Dump d = read_dump(dump.path());
    ASSERT_FALSE(d.empty());
    // Everything left of the text is one-byte spaces, so the byte offset that find returns is also
    // the screen column.
    EXPECT_EQ(d.rows[10].find("ＧＡＭＥ　ＯＶＥＲ"), 32u);
    EXPECT_EQ(d.colour(32, 10), 0) << "black text on the fading background";
    EXPECT_EQ(d.rows[15].substr(35, 11), "SCORE:  -20");
    EXPECT_EQ(d.rows[20].find("ＲＥＴＲＹ"), 33u);
    // Sixteen steps from black to white, 10 ticks apart, then black for the retry
    // or on the way out.
    ASSERT_EQ(fade.writes.size(), 17u);
    // Step i writes red level i, so the first sixteen writes run from 0 to 15 and span 150 ticks
    // in all.
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(fade.writes[i].second, i);
      if (i > 0) {
        EXPECT_EQ(fade.writes[i].first - fade.writes[i - 1].first, 10u);
      }
    }
    EXPECT_EQ(fade.writes[16].second, 0);
    // A retry has to hand back a usable machine: graphics on, the top text row blank and the
    // planes cleared, with one byte sampled from each of the four.
    if (status == -1) {
      EXPECT_TRUE(tm.m().graphics_display);
      EXPECT_EQ(tm.screen().substr(0, 80), std::string(80, ' '));
      for (int p = 0; p < 4; ++p) EXPECT_EQ(plane_memory(p)[12345], 0);
    }
  }
}

// The host records a text dump at every wipe step, which lets the test look at the finished wipe
// even though game_over goes on to draw over it.
TEST(GameOver, WipeKeepsTheScreenFrameWhole) {
  TempFile dump;
  test::TestMachine tm("until \"ＲＥＴＲＹ\"\ntype \"y\"\nwait 5\n");
  // Declared after the machine so that it is destroyed first and can put the machine's own host
  // back.
  WatchingHost watch(tm.m());
  draw_playfield();
  const std::string before = tm.screen();
  gs.stage = 0;
  game_over();
  // The help window and others call the same scroll; these are game_over's 24.
  ASSERT_GE(watch.wipe_steps.size(), 24u);
  // The last recorded step is the completed wipe: 76 blank columns between two frame pieces of two
  // columns each make up the 80.
  const Dump last = parse_dump(watch.wipe_steps[watch.wipe_steps.size() - 1]);
  // Frame pieces are narrow in the dump: each is followed by a space.
  for (int y = 1; y <= 23; ++y)
    EXPECT_EQ(last.rows[y], "┃ " + std::string(76, ' ') + "┃ ") << "row " << y;
  EXPECT_NE(before.find("┳"), std::string::npos);
  EXPECT_EQ(last.rows[0], "┏ " + [] {
    std::string s;
    for (int i = 0; i < 38; ++i) s += "━ ";
    return s;
  }() + "┓ ") << "the top junction turned into plain line";
}

// The steps shown are the steps earned, held within 0 to 8, and the rate is their share of 8 with
// the fraction dropped: 3 steps give 300 / 8 = 37. The cases of 9 and -1 go past both ends.
TEST(GameOver, FourthStageReplaysTheStepsEarned) {
  struct Case {
    int steps;
    int shown_steps;
    const char* rate;
    int colour;
  };
  const std::vector<Case> cases = {
      {0, 0, "RATE=0％", 7},  {3, 3, "RATE=37％", 7},  {6, 6, "RATE=75％", 0},
      {9, 8, "RATE=100％", 0}, {-1, 0, "RATE=0％", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    TempFile dump;
    test::TestMachine tm(std::string("until \"Push  SPACE  key !\"\nexpect 65 23 \"") + c.rate + "\"\nscreen " +
                         dump.path() + "\ntype \"ab\"\nwait 3\ntype \" \"\nuntil \"Hit any key.\"\ntype \"k\"\n" +
                         "until \"ご苦労さまでした。\"\ntype \"k\"\nwait 5\n");
    gs.stage = 3;
    gs.game_finished = 1;
    gs.reveal_steps = static_cast<int16_t>(c.steps);
    // Full targets leave room for all eight steps, so the level reached depends on the step count
    // alone. Only green is filled in, as it is the component checked below.
    for (int i = 0; i < 16; ++i) gs.pal_target_g[3][i] = 15;
    palette_dim();
    EXPECT_EQ(test::exit_status_of([] { game_over(); }), 0);
    // The dimmed level is -1 and each step adds 2: no steps leave -1, three give 5 and eight reach
    // the target of 15.
    EXPECT_EQ(gs.pal_current_g[3][1], -1 + 2 * c.shown_steps);
    // The upper limit is written back to the state, so 9 becomes 8, while a negative count stays
    // as it was.
    EXPECT_EQ(gs.reveal_steps, c.steps > 8 ? 8 : c.steps);
    // One bell more than the steps shown, so even a replay of no steps rings once.
    EXPECT_EQ(tm.host().bells, static_cast<uint64_t>(c.shown_steps + 1));
    const Dump d = read_dump(dump.path());
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.colour(10, 23), c.colour);
    EXPECT_EQ(d.colour(65, 23), c.colour);
  }
}

// The script is the same for each start, but only a game begun at stage 0 stays alive long enough
// to meet its expect lines and take the dump.
TEST(GameOver, BonusHintsOnlyForAGameBegunAtTheFirstStage) {
  for (int start : {0, 1, 3}) {
    SCOPED_TRACE(start);
    TempFile dump;
    test::TestMachine tm("until \"Push  SPACE  key !\"\ntype \" \"\nuntil \"Hit any key.\"\ntype \"k\"\nwait 2\n"
                         "expect 37 8 \"おまけ\"\nexpect 33 15 \"ご苦労さまでした。\"\nexpect 35 20 \"Hit any key.\"\n"
                         "screen " + dump.path() + "\ntype \"k\"\nwait 5\n");
    gs.stage = 3;
    gs.start_stage = static_cast<int16_t>(start);
    gs.game_finished = 1;
    // The error output is captured so that a failed status can print it as the explanation.
    testing::internal::CaptureStderr();
    const int status = test::exit_status_of([] { game_over(); });
    const std::string err = testing::internal::GetCapturedStderr();
    if (start != 0) {
      // The program ends at "Hit any key."; the script never sees the hints.
      EXPECT_EQ(status, 0) << err;
      EXPECT_EQ(read_dump(dump.path()).rows.size(), 0u);
      continue;
    }
    EXPECT_EQ(status, 0) << err;
    const Dump d = read_dump(dump.path());
    ASSERT_FALSE(d.empty());
    // The hint's own text starts at column 19, so the 19 columns before it have to be blank.
    EXPECT_EQ(d.rows[10].substr(0, 19), std::string(19, ' '));
    EXPECT_EQ(d.rows[10].substr(19, std::string("起動時に/T続けて1").size()), "起動時に/T続けて1");
    EXPECT_NE(d.rows[11].find("起動時に/CGを付けるとCGモードになります。"), std::string::npos);
    EXPECT_NE(d.rows[13].find("ゲームが始まる前のキー待ちの時に＠キーを押すとハンデがつきます。"), std::string::npos);
  }
}

// The lengths are in bytes of the game's double-byte text, where a full-width character counts as
// two, and not in characters or UTF-8 bytes.
TEST(GameOver, HintsComposeToTheirLengths) {
  char buf[128];
  EXPECT_EQ(std::snprintf(buf, sizeof buf, FORMAT_HINT_1, HINT_1_PIECES[0], HINT_1_PIECES[1], HINT_1_PIECES[2]), 48);
  EXPECT_EQ(std::memcmp(std::strstr(buf, "1") + 1, "\x81\x60", 2), 0) << "the wave dash is 8160h";
  EXPECT_EQ(std::snprintf(buf, sizeof buf, FORMAT_HINT_2, HINT_2_PIECES[0], HINT_2_PIECES[1]), 41);
  EXPECT_EQ(std::snprintf(buf, sizeof buf, FORMAT_HINT_3, HINT_3_PIECES[0], HINT_3_PIECES[1], HINT_3_PIECES[2],
                          HINT_3_PIECES[3]),
            64);
  EXPECT_EQ(std::strlen(TEXT_GAME_OVER), 23u);
  EXPECT_STREQ(FORMAT_RATE + std::strlen(FORMAT_RATE) - 2, "\x81\x93");
}
