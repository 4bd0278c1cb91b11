// Resuming a game left unfinished: its journal is a recording so far (as
// --record writes it), played back unseen at full speed before the game
// goes on live from the tick it reached (frontend/catch_up_host.h).
#pragma once

#include <cstdint>
#include <string>

#include "host/script/script.h"

namespace host {

// The most a journal may catch up: a day of the game's time.
constexpr uint64_t MAX_RESUME_TICKS = 100ull * 60 * 60 * 24;

// Loads the journal at path into *out, as a replay (it writes no files)
// that goes on live at its end; false with *error set when it does not
// read, or was kept by another version of the game than `version`.
bool load_journal(const std::string& path, const std::string& version, frontend::ScriptRunner* out,
                  std::string* error);

}  // namespace host
