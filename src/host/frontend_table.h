// The front-ends the host entry chooses from: one row each, name and
// factory. A new front-end adds a row in frontend_table.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/frontend_options.h"
#include "host/options.h"
#include "frontend/script_feed.h"
#include "machine/host.h"

namespace frontend {

// Null with *error set when the front-end cannot start here.
using HostFactory = std::unique_ptr<machine::Host> (*)(const FrontendOptions& options, ScriptFeed* script,
                                                       std::string* error);

struct FrontEndRow {
  const char* name;  // as --frontend names it
  HostFactory make;
  bool tried_unnamed;  // tried, in table order, when --frontend is not given
};

const std::vector<FrontEndRow>& frontend_table();

// The front-end --frontend names, or the first that starts of those tried
// unnamed; null with *error saying, in one line, what each one lacked.
// *name, when given, is set to the name of the one that started.
std::unique_ptr<machine::Host> make_frontend(const HostOptions& options, ScriptFeed* script, std::string* error,
                                             std::string* name = nullptr);

}  // namespace frontend
