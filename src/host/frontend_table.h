// The front-ends the host entry chooses from: one row each, written by the
// build from the frontend.cmake of each folder src/frontend/NAME/
// (cmake/frontends.cmake). A new front-end is that folder alone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/factory.h"
#include "host/frontend_names.h"
#include "host/options.h"
#include "lang/language.h"

namespace frontend {

struct FrontEndRow {
  const char* name;  // as --frontend names it
  HostFactoryFunction* make;
  bool tried_unnamed;  // tried, in table order, when --frontend is not given
  torva::KeyNames keys;  // what the help screen calls the keys there
};

const std::vector<FrontEndRow>& frontend_table();

// The front-end --frontend names, or the first that starts of those tried
// unnamed; null with *error saying, in one line, what each one lacked.
// *name, when given, is set to the name of the one that started; *missing,
// when given, to whether the one named is not in this build or install.
std::unique_ptr<machine::Host> make_frontend(const HostOptions& options, ScriptFeed* script, std::string* error,
                                             std::string* name = nullptr, bool* missing = nullptr);

}  // namespace frontend
