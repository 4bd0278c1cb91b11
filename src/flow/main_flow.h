// Program entry and main loops.
#pragma once

namespace torva {

// The game's entry: argv[0] is the program, argv[1] the first argument
// (host options already taken out). Ends through quit_game.
[[noreturn]] void torva_main(int argc, char** argv);

// Restores the machine, prints the farewell line and ends the program with
// status (0 but where a data file could not be read; thrown as
// machine::ProgramExit to the host entry).
[[noreturn]] void quit_game(int status = 0);

// The command line's two tests on its first argument.
struct CommandLine {
  int show_viewer = 0;
  int start_stage = 0;
  int training_mode = 0;
};
CommandLine parse_command_line(int argc, char** argv);

// The start-up directory with a trailing separator (host path, any length).
extern const char* data_dir_override;  // --data=DIR, or null

}  // namespace torva
