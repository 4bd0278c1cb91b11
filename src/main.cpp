// The host entry: host options, the front-end, the game, and the way out.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_state.h"
#include "flow/main_flow.h"
#include "frontend/frontend_table.h"
#include "frontend/options.h"
#include "frontend/script.h"
#include "frontend/signals.h"
#include "frontend/state_json.h"
#include "machine/machine.h"

namespace {
constexpr const char* FAREWELL_UTF8 = "じゃ　また、ＴＯＲＶＡ。(^^)";
}

int main(int argc, char** argv) {
  frontend::HostOptions options;
  std::string error;
  if (!frontend::parse_host_options(argc, argv, &options, &error)) {
    std::cerr << "torva: " << error << "\n";
    return 2;
  }
  if (options.help) {
    std::cout << frontend::usage_text();
    return 0;
  }
  if (options.version) {
    std::cout << "torva 1.0.0\n";
    return 0;
  }

  frontend::ScriptRunner script;
  frontend::ScriptRunner* script_ptr = nullptr;
  if (options.script) {
    if (*options.script == "-") {
      script.use_stdin();
    } else if (!script.load(*options.script, &error)) {
      std::cerr << "torva: " << error << "\n";
      return 2;
    }
    script.state_json = frontend::state_json;
    script_ptr = &script;
  }

  std::unique_ptr<machine::Host> host = frontend::make_frontend(options, script_ptr, &error);
  if (!host) {
    std::cerr << "torva: " << error << "\n";
    return 1;
  }

  torva::StartUp start;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) != nullptr) start.current_dir = cwd;
  start.data_dir_given = options.data_dir.has_value();
  start.data_dir = options.data_dir ? *options.data_dir : start.current_dir;
  start.seed = options.seed;

  machine::Machine machine(host.get());
  machine::set_the_machine(&machine);
  frontend::install_break_handlers();

  std::vector<char*> game_argv;
  for (auto& a : options.game_args) game_argv.push_back(a.data());
  game_argv.push_back(nullptr);

  int status = 0;
  bool farewell = false;
  try {
    torva::torva_main(static_cast<int>(game_argv.size()) - 1, game_argv.data(), start);
  } catch (const machine::ProgramExit& e) {
    status = e.status;
    farewell = e.farewell;
  }
  // The front-end gives the screen back before the last line is printed.
  machine.set_host(nullptr);
  host.reset();
  if (farewell) std::cout << FAREWELL_UTF8 << std::endl;
  return status;
}
