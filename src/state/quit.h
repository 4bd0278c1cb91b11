// The one way out of the game.
#pragma once

#include <string>

namespace torva {

// Restores the machine, prints the farewell line and ends the program with
// status (0 but where a data file could not be read; thrown as
// machine::ProgramExit to the host entry).
[[noreturn]] void quit_game(int status = 0);

// The farewell line as the console shows it now, in UTF-8 without its "$"
// or trailing blanks: what the host prints again after the screen is gone.
std::string farewell_line();

}  // namespace torva
