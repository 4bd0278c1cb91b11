#include "host/frontend_table.h"

#include "frontend/frontends.h"
#include "frontend/headless.h"

namespace frontend {

namespace {
std::unique_ptr<machine::Host> make_headless_host(const FrontendOptions& options, ScriptFeed* script, std::string*) {
  return std::make_unique<HeadlessHost>(script, options.max_ticks);
}
}  // namespace

const std::vector<FrontEndRow>& frontend_table() {
  static const std::vector<FrontEndRow> table = {
      {"window", make_window_host, true},
      {"terminal", make_terminal_host, true},
      {"headless", make_headless_host, false},
  };
  return table;
}

std::unique_ptr<machine::Host> make_frontend(const HostOptions& options, ScriptFeed* script, std::string* error,
                                             std::string* name) {
  std::string why;
  for (const FrontEndRow& row : frontend_table()) {
    if (options.frontend.empty() ? !row.tried_unnamed : options.frontend != row.name) continue;
    std::string row_why;
    std::unique_ptr<machine::Host> host = row.make(options, script, &row_why);
    if (host) {
      if (name != nullptr) *name = row.name;
      return host;
    }
    if (!row_why.empty()) why += (why.empty() ? "" : "; ") + row_why;
  }
  *error = why;
  return nullptr;
}

}  // namespace frontend
