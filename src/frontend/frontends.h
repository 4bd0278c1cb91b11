// The front-ends the host entry can choose from.
#pragma once

#include <memory>
#include <string>

#include "frontend/frontend_options.h"
#include "frontend/script_feed.h"
#include "machine/machine.h"

namespace frontend {

// The SDL2 window; null with *error set when no display can be opened.
std::unique_ptr<machine::Host> make_window_host(const FrontendOptions& options, ScriptFeed* script,
                                                std::string* error);
// The terminal; null with *error set when standard input/output is no terminal.
std::unique_ptr<machine::Host> make_terminal_host(const FrontendOptions& options, ScriptFeed* script,
                                                  std::string* error);

}  // namespace frontend
