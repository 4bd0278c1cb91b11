// The program's dealings with DOS: ending, child programs, close requests.
#pragma once

#include <string>

namespace torva {

// DOS terminate (INT 21h AH=4Ch) with status: never returns. farewell says
// the game printed its last line, which the front-end repeats once it has
// given the screen back.
[[noreturn]] void end_program(int status, bool farewell);

// Runs program as a child with the game's environment and waits for it;
// false when this front-end cannot run one.
bool run_program(const std::string& program);

// One line, in UTF-8, on the host's own error stream ("torva: " first), for
// the person at the host when the screen may close at once. Control
// characters (a name from a file may hold them) are shown escaped.
void tell_host(const std::string& utf8_line);

// A host path as messages show it: lexically normal, no "." or "dir/..".
std::string normal_path(const std::string& path);

// What the next read of the clock or keys runs after the front-end asked to
// close (window closed, break, end of script). handler must not return.
void on_close_request(void (*handler)());

}  // namespace torva
