// The names of the front-end table's rows, in its order: written by the
// build beside the table, on its own so that a tool can have the names
// without the front-ends.
#pragma once

#include <string>

namespace frontend {

// The names joined by between and, before the last, by last.
std::string frontend_names(const std::string& between, const std::string& last);

}  // namespace frontend
