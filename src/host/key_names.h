// What each front-end calls the keys the help screen lists.
#pragma once

#include <string>

#include "lang/language.h"

namespace frontend {

// The names for a front-end of the front-end table, by its name; null for
// a name that has none (tests/host checks every row has its own).
const torva::KeyNames* find_key_names(const std::string& frontend);

// The same, the first row's (the window's) for a name that has none.
const torva::KeyNames& key_names(const std::string& frontend);

}  // namespace frontend
