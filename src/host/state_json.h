#pragma once

#include <string>

namespace frontend {

// The game state as one JSON object (the names of the game state, plus the
// palette as last written and the graphics display of the machine), in a
// buffer kept until the next call.
const std::string& state_json();

}  // namespace frontend
