// The host entry: host options, the front-end, the game, and the way out.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "flow/game_state.h"
#include "flow/main_flow.h"
#include "flow/random.h"
#include "frontend/frontends.h"
#include "frontend/headless.h"
#include "frontend/options.h"
#include "frontend/script.h"
#include "frontend/signals.h"
#include "frontend/state_json.h"
#include "machine/machine.h"
#include "pack/pack.h"
#include "picture/data_files.h"
#include "picture/picture_pack.h"

namespace {
// Turns the command line into one run of the game. Options are parsed first, then an optional
// picture pack is built and installed, a script is prepared and a host is chosen. The machine is
// built around that host and published before torva_main starts. Returning from the game and
// throwing ProgramExit both lead to the same teardown. Bad options or an unloadable script exit
// with 2; failed pictures or no usable front-end exit with 1.
constexpr const char* FAREWELL_UTF8 = "じゃ　また、ＴＯＲＶＡ。(^^)";

// --pictures: the pack made in memory, served as the built-in one is.
std::vector<torva::pack::PackFile> own_pack;
std::vector<torva::PackFile> own_pack_table;

bool make_own_pack(const std::vector<std::string>& images, std::string* why) {
  torva::pack::Options options;
  options.measure = false;
  std::vector<torva::pack::Picture> pictures;
  if (!torva::pack::make_pictures(images, options, &pictures, why)) return false;
  own_pack = torva::pack::pack_files(pictures);
  // The table borrows name and byte pointers from own_pack, so own_pack must stay unchanged once
  // the table is filled.
  for (const auto& f : own_pack) own_pack_table.push_back({f.name.c_str(), f.bytes.data(), f.bytes.size()});
  torva::use_picture_pack(own_pack_table.data(), own_pack_table.size());
  return true;
}
}  // namespace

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

  if (!options.pictures.empty() && !make_own_pack(options.pictures, &error)) {
    std::cerr << "torva: " << error << "\n";
    return 1;
  }

  frontend::ScriptRunner script;
  // Stays null when no script was asked for, and the hosts are handed that null.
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

  std::unique_ptr<machine::Host> host;
  std::string why_window, why_terminal;
  if (options.frontend == "headless") {
    host = std::make_unique<frontend::HeadlessHost>(script_ptr, options.max_ticks);
  } else {
    // An empty name tries the window, then the terminal; a named front-end is tried alone, with no
    // fallback.
    if (options.frontend.empty() || options.frontend == "window")
      host = frontend::make_window_host(options, script_ptr, &why_window);
    if (!host && (options.frontend.empty() || options.frontend == "terminal"))
      host = frontend::make_terminal_host(options, script_ptr, &why_terminal);
    if (!host) {
      // One line says what is missing.
      std::string why = why_window;
      if (!why_terminal.empty()) why += (why.empty() ? "" : "; ") + why_terminal;
      std::cerr << "torva: " << why << "\n";
      return 1;
    }
  }

  if (options.seed) torva::deal_seed = *options.seed;
  if (options.data_dir) torva::data_dir_override = options.data_dir->c_str();

  machine::Machine machine(host.get());
  machine::set_the_machine(&machine);
  frontend::install_break_handlers();

  // The pointers lead into options.game_args, which must outlive the game. The closing null is not
  // counted: two arguments make three entries and an argc of 2.
  std::vector<char*> game_argv;
  for (auto& a : options.game_args) game_argv.push_back(a.data());
  game_argv.push_back(nullptr);

  int status = 0;
  bool farewell = false;
  try {
    torva::torva_main(static_cast<int>(game_argv.size()) - 1, game_argv.data());
  } catch (const machine::ProgramExit& e) {
    status = e.status;
    farewell = e.farewell;
  }
  // The front-end gives the screen back before the last line is printed.
  machine.set_host(nullptr);
  // The machine lives until main returns, so it is detached before the host it pointed to is
  // destroyed.
  host.reset();
  if (farewell) std::cout << FAREWELL_UTF8 << std::endl;
  return status;
}
