// The round loop: the clock, the beeps, the latches, the forced
// confirmation, the reveal steps and the endings, played in virtual time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"

#include "pc98/keyboard.h"
#include "puzzle/puzzle.h"
#include "puzzle/round_steps.h"
#include "puzzle_test_util.h"
#include "state/game_state.h"
#include "state/play_events.h"
#include "test_support.h"

using namespace torva;
using puzzle_test::shows;

namespace {

// Every script starts at the round: the clock line is printed just before
// the round's first pass, which reads tick 0; from there script time and
// tick_count agree until the clock is refilled.
const std::string AT_ROUND_START = "until \"TIME=\"\n";

std::string repeat(const std::string& lines, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += lines;
  return s;
}

// Picks the groups at (0, 1), (2, 1) and (4, 1), moving right between them.
const std::string PICK_THREE = "press SPACE\nwait 3\n" + repeat("press RIGHT\nwait 6\n", 2) + "press SPACE\nwait 3\n" +
                               repeat("press RIGHT\nwait 6\n", 2) + "press SPACE\nwait 3\n";

struct Round {
  int status = -1;  // exit status when the round did not return
  int result = -1;
};

// The screen drawn as the main flow leaves it, one picture of cells on top.
void prepare(int stage, int training, const std::vector<std::string>& top_rows = {}) {
  puzzle_test::draw_screen(CELL_BLUE);
  if (!top_rows.empty()) puzzle_test::put_cells(1, 0, top_rows);
  gs.stage = static_cast<int16_t>(stage);
  gs.training_mode = static_cast<int16_t>(training);
  gs.score = 0;
}

Round play() {
  Round r;
  r.status = test::exit_status_of([&] { r.result = play_round(); });
  return r;
}

}  // namespace

// A second of the round clock lasts 101 ticks: the 60th ends at tick 6060.
TEST(PlayRound, TimeOverAtTick6060) {
  test::TestMachine tm(AT_ROUND_START +
                       "expect 60 7 \"TIME= 60\"\n"
                       "wait 101\n"
                       "expect 60 7 \"TIME= 60\"\n"
                       "wait 1\n"
                       "expect 60 7 \"TIME= 59\"\n"
                       "wait 5958\n"
                       "expect 60 7 \"TIME=  1\"\n"
                       "wait 1\n"
                       "expect 60 7 \"TIME=  0\"\n"
                       "expect 30 13 \"ＴＩＭＥ　ＯＶＥＲ！\"\n"
                       "expect 26 12 \"                            \"\n"
                       "expect 26 14 \"                            \"\n");
  prepare(0, 0);
  const Round r = play();
  EXPECT_EQ(r.status, 0) << "the script did not run to its end";
  EXPECT_EQ(gs.game_finished, 0);
}

// A training round lasts its 990 seconds, across the wrap of the 16-bit
// counter, and ends with the training box after the time-over box.
TEST(PlayRound, TrainingRoundAcrossTheWrap) {
  test::TestMachine tm(AT_ROUND_START +
                       "wait 99990\n"
                       "expect 60 7 \"TIME=  1\"\n"
                       "wait 1\n"
                       "expect 30 13 \"ＴＩＭＥ　ＯＶＥＲ！\"\n"
                       "until \"Traning END.\" 400\n"
                       "expect 34 13 \"Traning END.\"\n");
  prepare(0, 1);
  const Round r = play();
  EXPECT_EQ(r.status, 0) << "the script did not run to its end";
}

// A beep at every multiple of 30 seconds left and at each of the last five.
TEST(PlayRound, Beeps) {
  const struct {
    int stage, training;
    int esc_at;  // script tick of the ESC press; that tick is still counted
    uint64_t bells;
  } cases[] = {
      {0, 0, 3029, 0}, {0, 0, 3030, 1}, {0, 0, 5554, 1}, {0, 0, 5555, 2}, {0, 0, 5959, 6},
      {3, 0, 50399, 21},  // 480, 450, ..., 30 and 5..1 of the fourth stage
      {0, 1, 99889, 37},  // 960, ..., 30 and 5..1 of a training round
  };
  for (const auto& c : cases) {
    test::TestMachine tm(AT_ROUND_START + "wait " + std::to_string(c.esc_at) + "\npress ESC\nwait 100\n");
    prepare(c.stage, c.training);
    const Round r = play();
    EXPECT_EQ(r.status, -1) << c.esc_at;
    EXPECT_EQ(tm.host().bells, c.bells) << "stage " << c.stage << " training " << c.training << " at " << c.esc_at;
  }
}

// A held movement key moves the cursor once per 6 ticks.
TEST(PlayRound, MovementRate) {
  test::TestMachine tm(AT_ROUND_START + "wait 10\npress RIGHT 30\npress ESC\nwait 10\n");
  prepare(0, 0);
  play();
  EXPECT_EQ(gs.cursor_x, 5);
  EXPECT_EQ(gs.cursor_y, 1);
}

TEST(PlayRound, EscapeAndQuit) {
  const struct {
    const char* keys;
    int result, reload;
  } cases[] = {
      {"press ESC\n", 0, 0},
      {"hold SHIFT\npress ESC\n", 1, 1},
      {"hold RIGHT\nhold SPACE\nhold SHIFT\nwait 2\npress ESC\n", 1, 1},
      {"hold KP0\nwait 2\npress ESC\n", 0, 0},
  };
  for (const auto& c : cases) {
    test::TestMachine tm(AT_ROUND_START + "wait 20\n" + c.keys + "wait 100\n");
    prepare(0, 0);
    gs.reload_stage = 7;
    const Round r = play();
    EXPECT_EQ(r.status, -1) << c.keys;
    EXPECT_EQ(r.result, c.result) << c.keys;
    EXPECT_EQ(gs.reload_stage, c.reload) << c.keys;
  }
}

// Whatever a round was left with, the next starts afresh.
TEST(PlayRound, FreshStartAfterAbandon) {
  test::TestMachine tm(AT_ROUND_START + "wait 5\npress ESC\nwait 10\n");
  prepare(0, 0);
  gs.sel_count = 2;
  gs.sel_x[1] = gs.sel_y[1] = gs.sel_x[2] = gs.sel_y[2] = 4;
  gs.cursor_x = 9;
  gs.cursor_y = 9;
  gs.multiplier = 7;
  gs.mix_colors[2] = 3;
  gs.column_fill[4] = 3;
  gs.reveal_steps = 5;
  play();
  EXPECT_EQ(gs.sel_count, 0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(gs.sel_x[i], -1);
  EXPECT_EQ(gs.cursor_x, 0);
  EXPECT_EQ(gs.cursor_y, 1);
  EXPECT_EQ(gs.multiplier, 0);
  EXPECT_EQ(gs.mix_colors[2], 0);
  for (int16_t f : gs.column_fill) EXPECT_EQ(f, 19);
  EXPECT_EQ(gs.reveal_steps, 0);
  EXPECT_TRUE(shows(6, 3, "□□")) << tm.row(3);
}

// A pass with no key of groups 3, 6, 7, 8, 9 down re-arms no latch; a
// movement key held while SPACE is up does.
TEST(PlayRound, LatchesNeedAPolledKey) {
  const struct {
    const char* what;
    const char* between;
    int picked;
  } cases[] = {
      {"SPACE released with nothing else held", "hold RIGHT\nwait 3\nrelease RIGHT\nwait 4\nrelease SPACE\nwait 4\n", 1},
      {"SPACE released while RIGHT is held", "hold RIGHT\nwait 3\nrelease SPACE\nwait 2\nrelease RIGHT\nwait 4\n", 2},
  };
  for (const auto& c : cases) {
    test::TestMachine tm(AT_ROUND_START + "hold SPACE\nwait 4\n" + c.between + "press SPACE\nwait 4\npress ESC\nwait 10\n");
    prepare(0, 0, {"RG", "BB"});
    play();
    EXPECT_EQ(gs.sel_count, c.picked) << c.what;
    EXPECT_GE(gs.cursor_x, 1) << c.what;
  }
}

// Three groups waiting when the time runs out are confirmed: in stages 1 to
// 3 the clock is refilled and play goes on; RETURN still held from the
// third pick (its latch closed) does not stop the confirmation.
TEST(PlayRound, ForcedConfirmation) {
  const struct {
    const char* what;
    const char* before_third;  // after the second group, instead of the last move
  } cases[] = {
      {"RETURN up", "press RIGHT\nwait 6\n"},
      {"RETURN held since before the third group", "press RIGHT\nwait 3\nhold RETURN\nwait 7\n"},
  };
  for (const auto& c : cases) {
    const std::string picks = "press SPACE\nwait 3\n" + repeat("press RIGHT\nwait 6\n", 2) + "press SPACE\nwait 3\n" +
                              "press RIGHT\nwait 6\n" + c.before_third +
                              "press SPACE\nwait 3\n";
    test::TestMachine tm(AT_ROUND_START + picks +
                         "expect 64 5 \"    0\"\n"
                         "wait 6100\n"  // the time-out came at tick 6060
                         "expect 65 12 \"合計= 160\"\n"
                         "expect 60 7 \"TIME= 60\"\n"
                         "expect 64 5 \"  480\"\n"
                         "wait 100\n"
                         "expect 60 7 \"TIME= 59\"\n"
                         "press ESC\nwait 10\n");
    prepare(0, 0, {"BBRRGG", "BBRRGG"});
    const Round r = play();
    EXPECT_EQ(r.status, -1) << c.what;
    EXPECT_EQ(gs.score, 480) << c.what;
    EXPECT_EQ(gs.sel_count, 0) << c.what;
    EXPECT_EQ(gs.board[1][0], CELL_EMPTY) << c.what;
    EXPECT_EQ(gs.cleared_marks[2][5], 1) << c.what;
  }
}

// In the fourth stage the clock is not refilled: the forced confirmation is
// followed by time over on the next pass, and the game is finished.
TEST(PlayRound, ForcedConfirmationInTheFourthStage) {
  test::TestMachine tm(AT_ROUND_START + PICK_THREE +
                       "wait 50600\n"  // confirmed at tick 50500, over on the next pass
                       "expect 30 13 \"ＴＩＭＥ　ＯＶＥＲ！\"\n"
                       "expect 64 5 \"  480\"\n"
                       "expect 60 7 \"TIME=  0\"\n"
                       "wait 400\n");
  prepare(3, 0, {"BBRRGG", "BBRRGG"});
  const Round r = play();
  EXPECT_NE(r.status, 3) << "a script expectation failed";
  EXPECT_NE(r.status, -1) << "the round ended before the script";
  EXPECT_EQ(gs.score, 480);
  EXPECT_EQ(gs.game_finished, 1);
}

// With fewer than three groups waiting, the time-out ends the round.
TEST(PlayRound, TimeOutWithFewerThanThreeGroups) {
  const std::string picks[] = {"press SPACE\nwait 3\n",
                               "press SPACE\nwait 3\n" + repeat("press RIGHT\nwait 6\n", 2) + "press SPACE\nwait 3\n"};
  for (int n = 1; n <= 2; ++n) {
    test::TestMachine tm(AT_ROUND_START + picks[n - 1] + "wait 6100\nexpect 30 13 \"ＴＩＭＥ　ＯＶＥＲ！\"\n");
    prepare(0, 0, {"BBRRGG", "BBRRGG"});
    const Round r = play();
    EXPECT_EQ(r.status, 0) << n << " groups: the script did not run to its end";
    EXPECT_EQ(gs.sel_count, n);
    EXPECT_EQ(gs.score, 0);
  }
}

// After a confirmation the clock is refilled in stages 1 to 3 (990 seconds
// in training); the fourth stage's clock runs on.
TEST(PlayRound, ClockAfterAConfirmation) {
  const struct {
    int stage, training;
    const char* clock;
  } cases[] = {{0, 0, "TIME= 60"}, {2, 1, "TIME=990"}, {3, 0, "TIME=499"}};
  for (const auto& c : cases) {
    test::TestMachine tm(AT_ROUND_START + PICK_THREE + "wait 60\npress RETURN\nwait 3\nexpect 60 7 \"" + c.clock +
                         "\"\nexpect 64 5 \"  480\"\npress ESC\nwait 10\n");
    prepare(c.stage, c.training, {"BBRRGG", "BBRRGG"});
    const Round r = play();
    EXPECT_EQ(r.status, -1) << c.clock;
    EXPECT_EQ(gs.score, 480) << c.clock;
  }
}

// A turn worth 1800 passes the first threshold: the whitened cells go at
// once and the step is counted; the reckoning shows the turn.
TEST(PlayRound, TurnPassingAThreshold) {
  test::TestMachine tm(AT_ROUND_START + PICK_THREE +
                       "press RETURN\nwait 3\n"
                       "expect 58 9 \"白3個×４０= 120\"\n"
                       "expect 52 10 \"－) 残り0個×２０=   0\"\n"
                       "expect 52 11 \"━━━━━━━━━━━━\"\n"
                       "expect 65 12 \"合計= 120\"\n"
                       "expect 51 13 \"得点＝合計×倍率15=1800\"\n"
                       "expect 64 5 \" 1800\"\n"
                       "press ESC\nwait 10\n");
  prepare(0, 0, {"BRRGGB", "G.B.R."});
  const Round r = play();
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(gs.score, 1800);
  EXPECT_EQ(gs.reveal_steps, 1);
  // Columns 0, 2 and 4 lost two cells, 1, 3 and 5 one; no mark is left.
  const int lost[6] = {2, 1, 2, 1, 2, 1};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(gs.column_fill[c], 19 - lost[c]) << c;
  for (int c = 0; c < 6; ++c) EXPECT_EQ(gs.cleared_marks[2][c], 0) << c;
  EXPECT_EQ(puzzle_test::column_of(1), "..BBBBBBBBBBBBBBBBB");  // its hole came down one row
}

TEST(PlayRound, UnderScore) {
  for (int training : {0, 1}) {
    test::TestMachine tm(AT_ROUND_START + PICK_THREE +
                         "press RETURN\nwait 3\n"
                         "expect 28 13 \"ＵＮＤＥＲ　ＳＣＯＲＥ！\"\n"
                         "expect 64 5 \"-1720\"\n" +
                         (training ? "until \"Traning END.\" 400\n" : ""));
    prepare(0, training, {"BBRRBR", "BBRRBR"});
    gs.score = -1400;
    const Round r = play();
    EXPECT_EQ(r.status, 0) << "the script did not run to its end";
    EXPECT_EQ(gs.score, -1720);
  }
}

// The loop runs while the score is below 12000: how the round ends then.
TEST(PlayRound, EndingsAt12000) {
  const struct {
    int stage, training;
    const char* shown;
    int stage_after, finished, steps_after;
  } cases[] = {
      {0, 0, "Push  SPACE  key !", 1, 0, 0},
      {2, 0, "Push  SPACE  key !", 3, 0, 0},
      {0, 1, "Traning END.", 0, 0, 0},
      // The last stage is not advanced past, and its picture is earned whole.
      {3, 0, "ＡＬＬ　ＣＬＥＡＲ！", 3, 1, 8},
  };
  for (const auto& c : cases) {
    test::TestMachine tm(std::string("until \"") + c.shown + "\" 1000\ntype \" \"\nwait 1000\n");
    prepare(c.stage, c.training);
    gs.score = 12000;
    const Round r = play();
    EXPECT_NE(r.status, 3) << c.shown;
    EXPECT_EQ(gs.stage, c.stage_after) << c.shown;
    EXPECT_EQ(gs.game_finished, c.finished) << c.shown;
    EXPECT_EQ(gs.reveal_steps, c.steps_after) << c.shown;
  }
}

// The reveal steps a confirmation earns and loses.
TEST(SettleRevealSteps, Thresholds) {
  const struct {
    const char* what;
    int threshold, steps, score;
    bool under;
    int steps_after, threshold_after, collapses;
  } cases[] = {
      {"below the first threshold", 1500, 0, 1400, false, 0, 1500, 0},
      {"exactly 1500 earns none", 1500, 0, 1500, false, 0, 1500, 0},
      {"1501 earns one", 1500, 0, 1501, false, 1, 3000, 1},
      {"1400 to 4400 earns two", 1500, 0, 4400, false, 2, 4500, 2},
      {"5000 to 1000 loses one only", 6000, 3, 1000, false, 2, 4500, 0},
      {"and the next fall below 3000 another", 4500, 2, 2999, false, 1, 3000, 0},
      {"3000 exactly keeps the step", 4500, 2, 3000, false, 2, 4500, 0},
      {"below zero from a fresh round", 1500, 0, -1, false, -1, 0, 0},
      {"-1500 is not under score", 1500, 0, -1500, false, -1, 0, 0},
      {"-1501 is under score", 1500, 0, -1501, true, 0, 1500, 0},
      {"no second step down below zero", 0, -1, -1400, false, -1, 0, 0},
      {"handicap round: 6000 keeps", 7500, 0, 6000, false, 0, 7500, 0},
      {"handicap round: 5999 loses", 7500, 0, 5999, false, -1, 6000, 0},
      {"past 12000", 10500, 6, 12100, false, 8, 13500, 2},
  };
  for (const auto& c : cases) {
    test::TestMachine tm;
    puzzle_test::fill_field(CELL_BLUE);
    gs.score = static_cast<int16_t>(c.score);
    gs.reveal_steps = static_cast<int16_t>(c.steps);
    int16_t threshold = static_cast<int16_t>(c.threshold);
    EXPECT_EQ(settle_reveal_steps(threshold), c.under) << c.what;
    EXPECT_EQ(gs.reveal_steps, c.steps_after) << c.what;
    EXPECT_EQ(threshold, c.threshold_after) << c.what;
    EXPECT_EQ(tm.host().bells, 2u * static_cast<unsigned>(c.collapses)) << c.what << ": two beeps a collapse";
  }
}

namespace {

TEST(PlayRound, PollKeysSnapshots) {
  test::TestMachine tm;
  torva::poll_keys();
  EXPECT_EQ(torva::gs.key_group3 | torva::gs.key_group6 | torva::gs.key_group7 | torva::gs.key_group8 | torva::gs.key_group9, 0);
  tm.m().key_down(machine::key::RETURN);
  tm.m().key_down(machine::key::SPACE);
  tm.m().key_down(machine::key::KP0);
  torva::poll_keys();
  EXPECT_EQ(torva::gs.key_group3, 0x10);
  EXPECT_EQ(torva::gs.key_group6, 0x10);
  EXPECT_EQ(torva::gs.key_group9, 0x40);
  EXPECT_EQ(torva::gs.key_group7, 0);
  // SHIFT makes group 14 odd exactly while it is held.
  EXPECT_EQ(torva::key_group(14) & 1, 0);
  tm.m().key_down(machine::key::SHIFT);
  EXPECT_EQ(torva::key_group(14) & 1, 1);
}

}  // namespace

namespace {

// What the round tells an observer, as words.
struct Told : PlayEvents {
  std::string said;
  uint16_t clock_at_end = 0;
  void round_started() override { said += "start "; }
  void turn_confirmed() override { said += "turn "; }
  void clock_restarting() override { said += "restart "; }
  void round_ended(RoundEnd how) override {
    static const char* const names[] = {"cleared", "time over", "under score", "all clear",
                                        "training end", "abandoned", "quit"};
    said += std::string("end:") + names[static_cast<int>(how)];
    clock_at_end = machine::the_machine().peek_ticks();
  }
};

}  // namespace

// Each ending told once, before its box; each turn, and each restart of the
// clock (not in the fourth stage, whose clock runs on).
TEST(PlayRound, TellsAnObserverEachTurnAndHowItEnded) {
  const struct {
    const char* what;
    int stage, training, score;
    std::string script;
    std::vector<std::string> top_rows;
    const char* told;
  } cases[] = {
      {"time over", 0, 0, 0, "until \"ＴＩＭＥ　ＯＶＥＲ！\" 7000\n", {}, "start end:time over"},
      {"time over in training", 0, 1, 0, "until \"Traning END.\" 100400\n", {}, "start end:training end"},
      {"under score", 0, 0, -1400, PICK_THREE + "press RETURN\nwait 3\nuntil \"ＵＮＤＥＲ\" 400\n",
       {"BBRRBR", "BBRRBR"}, "start turn restart end:under score"},
      {"under score in training", 0, 1, -1400, PICK_THREE + "press RETURN\nwait 3\nuntil \"Traning END.\" 400\n",
       {"BBRRBR", "BBRRBR"}, "start turn restart end:training end"},
      {"a turn in the fourth stage, then ESC", 3, 0, 0, PICK_THREE + "press RETURN\nwait 3\npress ESC\nwait 10\n",
       {"BBRRGG", "BBRRGG"}, "start turn end:abandoned"},
      {"SHIFT+ESC", 1, 0, 0, "wait 20\nhold SHIFT\npress ESC\nwait 10\n", {}, "start end:quit"},
      {"stage clear", 0, 0, 12000, "until \"Push  SPACE  key !\" 1000\ntype \" \"\nwait 1000\n", {},
       "start end:cleared"},
      {"all clear", 3, 0, 12000, "until \"ＡＬＬ　ＣＬＥＡＲ！\" 1000\ntype \" \"\nwait 1000\n", {},
       "start end:all clear"},
      {"12000 in training", 0, 1, 12000, "until \"Traning END.\" 1000\n", {}, "start end:training end"},
  };
  for (const auto& c : cases) {
    test::TestMachine tm(AT_ROUND_START + c.script);
    prepare(c.stage, c.training, c.top_rows);
    gs.score = static_cast<int16_t>(c.score);
    Told told;
    play_events = &told;
    const Round r = play();
    play_events = nullptr;
    EXPECT_NE(r.status, 3) << c.what;
    EXPECT_EQ(told.said, c.told) << c.what;
  }
  // The clock as the round left it: the 60 seconds and the tick that ended them.
  test::TestMachine tm(AT_ROUND_START + "until \"ＴＩＭＥ　ＯＶＥＲ！\" 7000\n");
  prepare(0, 0);
  Told told;
  play_events = &told;
  play();
  play_events = nullptr;
  EXPECT_EQ(told.clock_at_end, 6060);
}
