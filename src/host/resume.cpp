#include "host/resume.h"

namespace host {

bool load_journal(const std::string& path, const std::string& version, frontend::ScriptRunner* out,
                  std::string* error) {
  out->replay = true;
  out->close_at_end = false;
  if (!out->load(path, error)) return false;
  // Another version may deal or score otherwise: its game is not this one's.
  if (out->recorded_by != version) {
    *error = path + ": " +
             (out->recorded_by.empty() ? std::string("no journal of a game")
                                       : "kept by TORVA " + out->recorded_by.substr(0, 40) + ", not by this " + version);
    return false;
  }
  if (!out->seed) {
    *error = path + ": no journal of a game (it names no seed)";
    return false;
  }
  return true;
}

}  // namespace host
