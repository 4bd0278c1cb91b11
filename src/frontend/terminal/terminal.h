// The terminal front-end on any pair of descriptors (the host entry uses
// standard input and output through make_terminal_host; tests use a
// pseudo-terminal). One at a time per process.
#pragma once

#include <memory>
#include <string>

#include "frontend/factory.h"
#include "frontend/frontend_options.h"
#include "frontend/script_feed.h"
#include "machine/machine.h"

namespace frontend {

// Takes over the terminal on in_fd / out_fd (raw mode, alternate screen),
// asks what it can do, and gives it back when destroyed. Null with *error
// set when its settings cannot be read. options: marks and mute.
std::unique_ptr<machine::Host> make_terminal_host_on(int in_fd, int out_fd, ScriptFeed* script,
                                                     std::string* error, const FrontendOptions* options = nullptr);

// The row's factory (frontend.cmake): on standard input and output.
HostFactoryFunction make_terminal_host;

}  // namespace frontend
