// The host's own options, as the command line gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

bool parse(std::vector<std::string> args, frontend::HostOptions* out, std::string* error) {
  std::vector<char*> argv;
  std::string prog = "torva";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return frontend::parse_host_options(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(HostOptions, Cases) {
  const struct {
    std::vector<std::string> args;
    bool ok, help;
    std::vector<std::string> game_args;  // after argv[0]
    const char* error;
  } cases[] = {
      {{"-h"}, true, true, {}, ""},
      {{"--help"}, true, true, {}, ""},
      {{"--seed=7", "/T4"}, true, false, {"/T4"}, ""},
      {{"/T4", "--seed=7", "/CG"}, true, false, {"/T4", "/CG"}, ""},
      {{"-t4"}, true, false, {"-t4"}, ""},  // a game argument, as before
      {{"--frobnicate"}, false, false, {}, "unknown option: --frobnicate (try --help)"},
      {{"--help=yes"}, false, false, {}, "unknown option: --help=yes (try --help)"},
      {{"--seed=x"}, false, false, {}, "--seed takes a number 0..4294967295: --seed=x"},
  };
  for (const auto& c : cases) {
    frontend::HostOptions o;
    std::string error;
    const std::string name = c.args[0];
    EXPECT_EQ(parse(c.args, &o, &error), c.ok) << name;
    EXPECT_EQ(error, c.error) << name;
    if (!c.ok) continue;
    EXPECT_EQ(o.help, c.help) << name;
    EXPECT_EQ(std::vector<std::string>(o.game_args.begin() + 1, o.game_args.end()), c.game_args) << name;
  }
}

TEST(HostOptions, HelpSaysWhereGameOptionsStand) {
  const std::string help = frontend::usage_text();
  EXPECT_NE(help.find("--seed=7 /T4 works"), std::string::npos) << help;
  EXPECT_NE(help.find("only the first game argument counts"), std::string::npos) << help;
  EXPECT_NE(help.find("-h, --help"), std::string::npos) << help;
}

}  // namespace
