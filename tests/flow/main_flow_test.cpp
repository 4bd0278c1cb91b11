// The spine: start-up, the pre-game prompt, quit_game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "flow/main_flow.h"
#include "machine/machine.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"
#include "pc98/timer.h"
#include "state/game_state.h"
#include "test_support.h"

namespace {

using torva::gs;

// Runs the game's entry with one argument (or none) until it ends.
machine::ProgramExit run_game(test::TestMachine& tm, const char* arg = nullptr) {
  (void)tm;
  torva::set_vector(7, machine::BIOS_TIMER_VECTOR);  // as DOS left it
  std::string prog = "torva", a = arg ? arg : "";
  std::vector<char*> argv = {prog.data()};
  if (arg) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    torva::StartUp start;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = start.data_dir = cwd;
    torva::torva_main(static_cast<int>(argv.size()) - 1, argv.data(), start);
  } catch (const machine::ProgramExit& e) {
    return e;
  }
  ADD_FAILURE() << "torva_main returned";
  return {-1};
}

struct PromptText {
  int x, y;
  const char* text;
  int color;
};
const PromptText PROMPT[] = {
    {54, 8, "Hit ", 6}, {58, 8, "ESC", 2},           {61, 8, " key to", 6},   {60, 9, "reset blocks.", 6},
    {54, 11, "Hit ", 6}, {58, 11, "OTHER", 4},       {63, 11, " key to", 6},  {60, 12, "game start.", 6},
};

void expect_prompt(test::TestMachine& tm) {
  for (const auto& p : PROMPT) {
    std::vector<uint16_t> cells;
    ASSERT_TRUE(machine::utf8_to_cells(p.text, cells));
    EXPECT_TRUE(machine::text_at(tm.m(), p.x, p.y, cells)) << p.text << " in " << tm.row(p.y);
    for (size_t i = 0; i < std::string(p.text).size(); ++i) {
      if (p.text[i] != ' ') {
        EXPECT_EQ(tm.color_at(p.x + static_cast<int>(i), p.y), p.color) << p.text;
      }
    }
  }
}

TEST(Spine, ShiftEscAtThePromptQuitsThroughQuitGame) {
  std::string prompt_screen;
  test::TestMachine tm("until \"game start.\"\nhold SHIFT\npress ESC\nwait 100\n");
  auto e = run_game(tm);
  EXPECT_EQ(e.status, 0);
  EXPECT_TRUE(e.farewell);
  // quit_game: farewell at the top-left after the screen was cleared, in white.
  std::vector<uint16_t> farewell;
  ASSERT_TRUE(machine::utf8_to_cells("じゃ　また、ＴＯＲＶＡ。(^^)", farewell));
  EXPECT_TRUE(machine::text_at(tm.m(), 0, 0, farewell)) << tm.row(0);
  EXPECT_EQ(tm.color_at(0, 0), 7);
  // The machine is given back as it was found.
  EXPECT_EQ(torva::get_vector(7), machine::BIOS_TIMER_VECTOR);
  EXPECT_EQ(tm.m().stop_handler_first_byte, machine::BIOS_STOP_FIRST_BYTE);
  EXPECT_TRUE(tm.m().con.cursor_visible);
  EXPECT_TRUE(tm.m().con.function_keys_shown);
  EXPECT_EQ(tm.m().palette[0][0] | tm.m().palette[0][1] | tm.m().palette[0][2], 0);
  EXPECT_TRUE(tm.m().typed.empty());
}

TEST(Spine, ThePromptStandsInItsColoursAndEscDealsAgain) {
  // Three ESC presses deal again; the prompt stays through all of them.
  test::TestMachine tm(
      "until \"game start.\"\n"
      "press ESC\nwait 10\npress ESC\nwait 10\npress ESC\nwait 10\n"
      "expect 60 12 \"game start.\"\n"
      "hold SHIFT\npress ESC\n");
  auto e = run_game(tm);
  EXPECT_EQ(e.status, 0);
}

TEST(Spine, PromptLayout) {
  // Stop at the prompt and look at it.
  test::TestMachine tm("until \"game start.\"\nwait 5\n");
  auto e = run_game(tm);
  EXPECT_EQ(e.status, 0);  // the script's end closes the game
  // quit_game cleared nothing before its line, so the prompt still stands.
  expect_prompt(tm);
  EXPECT_TRUE(tm.m().analog_mode);
  EXPECT_EQ(tm.m().display_area, 0xC0);
}

TEST(Spine, AnyOtherKeyStartsTheRoundAndErasesThePrompt) {
  test::TestMachine tm("until \"game start.\"\npress SPACE\nwait 20\nexpect 54 12 \"                   \"\n");
  auto e = run_game(tm);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(tm.host().bells >= 2, true);  // two beeps before the round
}

TEST(Spine, HandicapOnlyWhereAllowed) {
  struct Case {
    const char* arg;
    bool taken;
  } cases[] = {{nullptr, true}, {"/T1", true}, {"/T2", false}, {"/T4", false}, {"/T", false}};
  for (const auto& c : cases) {
    test::TestMachine tm("until \"game start.\"\npress @\nwait 200\nstate /dev/null\n");
    auto e = run_game(tm, c.arg);
    int16_t score_seen = gs.score;
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(score_seen == 6000, c.taken) << (c.arg ? c.arg : "(none)");
  }
}

}  // namespace
