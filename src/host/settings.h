// The settings file: what a player keeps from one game to the next, in a
// plain INI file. Options on the command line override it; a line that
// cannot be read is named and ignored, and the game still starts.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"

namespace frontend {

// $XDG_CONFIG_HOME/torva/torva.ini, else ~/.config/torva/torva.ini; empty
// when neither variable names a folder.
std::string settings_path();

// Settings from the text of a settings file named name. Each problem is one
// line "name:LINE: what is wrong; the line is ignored" in *problems.
void parse_settings(const std::string& text, const std::string& name, HostOptions* out,
                    std::vector<std::string>* problems);

// The same from a file; a missing file is no problem. Anything there but a
// regular file (a folder, a FIFO) "cannot be read", and is never waited on.
void read_settings(const std::string& path, HostOptions* out, std::vector<std::string>* problems);

// A settings file holding o, every key explained in a comment.
std::string settings_text(const HostOptions& o);

// Writes settings_text(o) to path (its folder made if missing), replacing
// the file whole: aside in the same folder, then renamed over it. A symbolic
// link at path stays, and its target is what is replaced. false with *error
// set when it cannot.
bool write_settings_file(const std::string& path, const HostOptions& o, std::string* error);

}  // namespace frontend
