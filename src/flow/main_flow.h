// Program entry and main loops.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/quit.h"

namespace torva {

// What the host hands the game at its start.
struct StartUp {
  // The data directory: --data=DIR, else the start-up directory (a host
  // path of any length; a trailing separator is added when missing).
  std::string data_dir;
  bool data_dir_given = false;  // --data: used even when it lacks rgb.dat
  // The host's current directory, which a relative data directory is
  // shown against in messages.
  std::string current_dir;
  std::optional<uint32_t> seed;  // --seed=N; none: the clock
};

// The game's entry: argv[0] is the program, argv[1] the first argument
// (host options already taken out). Ends through quit_game, never returns.
[[noreturn]] void torva_main(int argc, char** argv, const StartUp& start);

// The command line's two tests on its first argument.
struct CommandLine {
  int show_viewer = 0;
  int start_stage = 0;
  int training_mode = 0;
};
CommandLine parse_command_line(int argc, char** argv);

}  // namespace torva
