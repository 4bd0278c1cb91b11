// What each front-end calls the keys the help screen lists.
#pragma once

#include <string>

#include "lang/language.h"

namespace frontend {

// The names for front-end "window", "terminal" or "headless" (the script's
// key names); the window's for any other.
const torva::KeyNames& key_names(const std::string& frontend);

}  // namespace frontend
