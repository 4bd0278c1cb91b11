// Running a child program for the game (the command shell of the HOME key).
#pragma once

#include <string>

namespace frontend {

// Runs program with no arguments and the game's environment and waits for
// it to end; a child that is stopped instead is hung up on. The terminal's
// foreground comes back to the game however the child ended. The break signals are held while it runs (the child itself
// gets them as usual). Detached, the child's standard input, output and
// error are /dev/null: what it prints never mixes with a script's answers.
// Returns false when it could not be started.
bool run_child_program(const std::string& program, bool detached);

}  // namespace frontend
