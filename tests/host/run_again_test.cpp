// host::run called again in one process (a libretro core's reset, a state
// loaded) plays a game from its start: the same seed deals the same boards
// and the same input leaves the same state.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "frontend/headless.h"
#include "host/run.h"
#include "host/script/replay.h"
#include "host/script/script.h"
#include "host/state_json.h"

namespace {

// The game's state after a scripted run of seed 7 that starts a round and
// moves the cursor.
std::string state_after_run() {
  const std::string file = testing::TempDir() + "torva_run_again_state.json";
  std::remove(file.c_str());
  frontend::ScriptRunner script;
  script.state_json = frontend::state_json;
  std::string error;
  EXPECT_TRUE(script.load_text("seed 7\nwait 500\npress RETURN\nwait 100\npress RIGHT\nwait 20\nstate " + file + "\n",
                               "run", &error))
      << error;
  frontend::HostOptions options;
  options.seed = 7;
  options.game_args = {"torva"};
  host::Frontend fe;
  fe.host = std::make_unique<frontend::HeadlessHost>(&script, 100000);
  fe.name = "headless";
  fe.owns_process = false;
  EXPECT_EQ(host::run(options, std::move(fe), frontend::Recorder::in_memory()), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(file.c_str());
  return text.str();
}

TEST(RunAgain, ASecondGameInTheProcessDealsAndPlaysAsTheFirst) {
  const std::string first = state_after_run();
  ASSERT_NE(first.find("\"board\""), std::string::npos) << first;
  EXPECT_EQ(state_after_run(), first);
}

}  // namespace
