// Golden screens in English, as text dumps and pictures: the prompt, a
// turn's reckoning, the help screen, a result screen and the ending.
// TORVA_REGEN_GOLDEN=1 writes the golden files afresh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "flow/main_flow.h"
#include "host/key_names.h"
#include "lang/language.h"
#include "machine/png.h"
#include "pc98/timer.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "screens/screens.h"
#include "state/game_state.h"
#include "state/random.h"
#include "test_support.h"

using namespace torva;

namespace {

const std::string GOLDEN = std::string(TORVA_SOURCE_DIR) + "/tests/lang/golden/";
const std::string SCRATCH = ::testing::TempDir() + "torva_lang_";

// The script lines that take screen NAME's dump and picture.
std::string take(const std::string& name) {
  return "screen " + SCRATCH + name + ".txt\nshot " + SCRATCH + name + ".png\n";
}

// The dump and the picture taken as NAME against the golden ones.
void expect_golden(const std::string& name) {
  SCOPED_TRACE(name);
  const std::string dump = test::read_file(SCRATCH + name + ".txt");
  ASSERT_FALSE(dump.empty()) << "the script never took " << name;
  if (test::regenerate_goldens()) {
    std::ofstream(GOLDEN + name + ".txt", std::ios::binary) << dump;
    std::ofstream(GOLDEN + name + ".png", std::ios::binary) << test::read_file(SCRATCH + name + ".png");
    return;
  }
  EXPECT_EQ(dump, test::read_file(GOLDEN + name + ".txt"));
  std::vector<uint32_t> shot, golden;
  int w = 0, h = 0, gw = 0, gh = 0;
  std::string error;
  ASSERT_TRUE(machine::read_png(SCRATCH + name + ".png", shot, &w, &h, &error)) << error;
  ASSERT_TRUE(machine::read_png(GOLDEN + name + ".png", golden, &gw, &gh, &error)) << error;
  EXPECT_EQ(shot, golden);
}

class EnglishScreens : public ::testing::Test {
 protected:
  void SetUp() override { use_language("en", frontend::key_names("window")); }
  void TearDown() override { use_game_texts(); }
};

int run_game(test::TestMachine&) {
  set_vector(7, machine::BIOS_TIMER_VECTOR);
  std::string prog = "torva";
  std::vector<char*> argv = {prog.data(), nullptr};
  StartUp start;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = start.data_dir = cwd;
  start.seed = deal_seed;
  return test::exit_status_of([&] { torva_main(1, argv.data(), start); });
}

}  // namespace

// The seed-7 board: the groups at (0,1), (2,1) and (4,1) make one white
// position and three failed ones; then the help, then the clock runs out.
TEST_F(EnglishScreens, PromptReckoningHelpAndResult) {
  deal_seed = 7;
  deal_reset();
  test::TestMachine tm("until \"Hit other key to\"\n" + take("en_prompt") +
                       "type \"x\"\nuntil \"TIME=\"\n"
                       "press SPACE\nwait 3\npress RIGHT\nwait 6\npress RIGHT\nwait 6\n"
                       "press SPACE\nwait 3\npress RIGHT\nwait 6\npress RIGHT\nwait 6\n"
                       "press SPACE\nwait 3\npress RETURN\nwait 3\n"
                       "expect 58 9 \"1 white x40=  40\"\n" +
                       take("en_reckoning") + "press HELP\nuntil \"Press a key!\"\n" + take("en_help") +
                       "type \"x\"\nwait 5\nuntil \"Play again? (y/n)\" 8000\n" + take("en_result") +
                       "type \"n\"\nwait 5\n");
  EXPECT_EQ(run_game(tm), 0);
  for (const char* name : {"en_prompt", "en_reckoning", "en_help", "en_result"}) expect_golden(name);
  // The farewell ends the run where the screen was cleared.
  EXPECT_EQ(tm.row(0).substr(0, 28), "See you again, TORVA. (^^)  ");
}

// The fourth stage cleared: its picture comes out, the last result, the
// bonus hints of a game begun at the first stage.
TEST_F(EnglishScreens, Ending) {
  test::TestMachine tm("until \"RATE=100%\"\n" + take("en_ending_picture") + "press SPACE\nuntil \"Press a key.\"\n" +
                       take("en_ending_result") + "type \"x\"\nuntil \"Thanks for playing\"\n" +
                       take("en_ending_hints") + "type \"x\"\nwait 5\n");
  gs.stage = 3;
  gs.start_stage = 0;
  gs.game_finished = 1;
  gs.reveal_steps = 8;
  gs.score = 12340;
  // The built-in pictures, wherever the test runs.
  gs.data_dir = "/nonexistent/";
  choose_picture_source(false);
  const int status = test::exit_status_of([] {
    load_picture_list();
    load_picture();
    game_over();
  });
  EXPECT_EQ(status, 0);
  for (const char* name : {"en_ending_picture", "en_ending_result", "en_ending_hints"}) expect_golden(name);
}
