// A whole run of the game, driven by a fuzzed script, for a bounded number
// of virtual ticks. Lines that would write files (screen, shot, state) are
// left out, so an input cannot write anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "flow/main_flow.h"
#include "host/script/script.h"
#include "fuzz_game.h"

namespace {
constexpr uint64_t MAX_TICKS = 20000;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("COMSPEC", "/bin/true", 1);  // the shell escape's child ends at once
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line, script;
  int number = 0;
  while (std::getline(in, line)) {
    frontend::ScriptCommand cmd;
    std::string error;
    if (!frontend::parse_script_line(line, ++number, &cmd, &error)) return 0;
    if (cmd.kind == frontend::ScriptCommand::SCREEN || cmd.kind == frontend::ScriptCommand::SHOT ||
        cmd.kind == frontend::ScriptCommand::STATE)
      continue;
    script += line + "\n";
  }
  if (script.empty()) return 0;
  try {
    test::TestMachine tm(script, MAX_TICKS);
    torva::StartUp start;
    start.data_dir = fuzz::scratch_dir();  // no rgb.dat there: the built-in pack
    start.seed = 1;
    char program[] = "torva";
    char* argv[] = {program, nullptr};
    test::exit_status_of([&] { torva::torva_main(1, argv, start); });
  } catch (const std::runtime_error&) {
  }
  return 0;
}
