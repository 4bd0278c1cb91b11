// What a front-end's folder gives the host: a factory, named by the row of
// its frontend.cmake (cmake/frontends.cmake).
#pragma once

#include <memory>
#include <string>

#include "frontend/frontend_options.h"
#include "frontend/script_feed.h"
#include "machine/host.h"

namespace frontend {

// Why a front-end did not start: missing (not in this build, its module not
// installed), or only not here (no display to open, no terminal).
struct StartError {
  std::string why;
  bool missing = false;
};

// Null with *error set when the front-end cannot start.
using HostFactoryFunction = std::unique_ptr<machine::Host>(const FrontendOptions& options, ScriptFeed* script,
                                                           StartError* error);

}  // namespace frontend
