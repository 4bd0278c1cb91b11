// Names of the host's files as messages show them.
#pragma once

#include <string>

namespace machine {

// The text with every control character (C0, DEL, C1) and every byte that
// is not part of valid UTF-8 written as \xNN, so that a name read from a
// file cannot send control sequences to the user's terminal.
std::string escape_controls(const std::string& text);

// path made absolute (from the current directory) and lexically normal: no
// empty or "." parts, and "dir/.." taken away.
std::string absolute_path(const std::string& path);

// Both: a path as a message on the host's own streams shows it.
std::string shown_path(const std::string& path);

}  // namespace machine
