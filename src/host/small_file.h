// Small files of ours (settings, records): read whole with a bound, as a
// stranger may have put anything there, and replaced whole.
#pragma once

#include <string>

namespace frontend {

// $VARIABLE/torva/NAME, else ~/UNDER_HOME/torva/NAME (the base-directory
// rules: a relative value is ignored); empty when neither names a folder.
std::string xdg_file(const char* variable, const char* under_home, const char* name);

enum class ReadResult { READ, MISSING, TOO_LARGE, FAILED };

// The whole of path into *text when it is a regular file of at most
// max_bytes; else MISSING, or TOO_LARGE or FAILED with *why saying so
// ("larger than ...", "cannot be read (...)"). Never waits on a FIFO.
ReadResult read_small_file(const std::string& path, size_t max_bytes, std::string* text, std::string* why);

// Where a write to path lands: through any symbolic links at its end to the
// file they name (which may not be there yet).
bool link_target(const std::string& path, std::string* target, std::string* error);

// Replaces the file at target with text, whole or not at all: written aside
// in its folder, synced, then renamed over it. A new file gets 0644 less
// the umask, a replaced one keeps its mode. false with *error.
bool replace_file(const std::string& target, const std::string& text, std::string* error);

}  // namespace frontend
