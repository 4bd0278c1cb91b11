// The settings file: what a player keeps from one game to the next, in a
// plain INI file. Options on the command line override it; a line that
// cannot be read is named and ignored, and the game still starts.
#pragma once

#include <string>
#include <vector>

#include "frontend/options.h"

namespace frontend {

// Whether name is one of the game keys [keys] binds (GAME_KEY_LIST).
bool is_game_key(const std::string& name);
inline constexpr const char* GAME_KEY_LIST = "UP DOWN LEFT RIGHT KP0 SPACE RETURN ESC HELP HOME SHIFT";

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

// One line for each host key name of [keys] that known() refuses, naming the
// file and line that set it; those keys are to be ignored.
std::vector<std::string> unknown_host_keys(const HostOptions& o, bool (*known)(const char* name));

// A settings file holding o, every key explained in a comment.
std::string settings_text(const HostOptions& o);

// Writes settings_text(o) to path (its folder made if missing), replacing
// the file whole: aside in the same folder, then renamed over it. A symbolic
// link at path stays, and its target is what is replaced. false with *error
// set when it cannot.
bool write_settings_file(const std::string& path, const HostOptions& o, std::string* error);

}  // namespace frontend
