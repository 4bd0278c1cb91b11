// The first argument's two tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/main_flow.h"

namespace {

torva::CommandLine parse(std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string prog = "torva";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return torva::parse_command_line(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, Cases) {
  struct Case {
    std::vector<std::string> args;
    int viewer, stage, training;
  } cases[] = {
      {{}, 0, 0, 0},
      {{"/T3"}, 0, 2, 0},
      {{"-t4"}, 0, 3, 0},       // the "/" is not needed for the stage
      {{"T"}, 0, 0, 0},         // a single character changes nothing
      {{"/T"}, 0, 0, 1},
      {{"/t9"}, 0, 0, 1},
      {{"/Tx"}, 0, 0, 1},
      {{"/T5"}, 0, 0, 1},
      {{"/T1"}, 0, 0, 0},
      {{"xT2"}, 0, 1, 0},
      {{"/cg"}, 1, 0, 0},
      {{"/CG"}, 1, 0, 0},
      {{"/cGextra"}, 1, 0, 0},  // anything after the third character is ignored
      {{"CG"}, 0, 0, 0},
      {{"/C"}, 0, 0, 0},
      {{"/T2", "/CG"}, 0, 1, 0},  // further arguments are ignored
      {{""}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto cl = parse(c.args);
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(cl.show_viewer, c.viewer) << name;
    EXPECT_EQ(cl.start_stage, c.stage) << name;
    EXPECT_EQ(cl.training_mode, c.training) << name;
  }
}

}  // namespace
