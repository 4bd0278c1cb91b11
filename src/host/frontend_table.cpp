/*
 * Walks the front-end table in order and returns the first host that starts, keeping each failed
 * row's reason for one joined message.
 */
#include "host/frontend_table.h"

namespace frontend {

std::unique_ptr<machine::Host> make_frontend(const HostOptions& options, ScriptFeed* script, std::string* error,
                                             std::string* name, bool* missing) {
  std::string why;
  bool named_missing = false;
  bool known = options.frontend.empty();
  for (const FrontEndRow& row : frontend_table()) {
    // A name given picks rows by name, even those not tried unnamed; without one only the rows
    // marked tried_unnamed count.
    if (options.frontend.empty() ? !row.tried_unnamed : options.frontend != row.name) continue;
    known = true;
    StartError row_error;
    std::unique_ptr<machine::Host> host = row.make(options, script, &row_error);
    if (host) {
      if (name != nullptr) *name = row.name;
      return host;
    }
    if (!options.frontend.empty()) named_missing = row_error.missing;
    // Reasons "a" and "b" read "a; b"; an empty one adds nothing.
    if (!row_error.why.empty()) why += (why.empty() ? "" : "; ") + row_error.why;
  }
  // The option's own check keeps such a name out; one given here otherwise
  // is said all the same.
  if (!known) {
    why = "no front-end is called " + options.frontend + " (" + frontend_names(", ", " or ") + ")";
    named_missing = true;
  }
  if (missing != nullptr) *missing = named_missing;
  *error = why;
  return nullptr;
}

}  // namespace frontend
