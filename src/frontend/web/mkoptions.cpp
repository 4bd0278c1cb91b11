// Writes torva-options.js: the host options that have an effect on the page,
// from the program's option table, so that the page's URL parameters and
// settings follow the table rather than a list of its own.
//   mkoptions OUT.js
#include <cstdio>
#include <string>

#include "frontend/options.h"

namespace {

// The table's names and values are plain words; quoted all the same.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') q += '\\';
    q += c;
  }
  return q + "'";
}

const char* kind_name(frontend::OptionKind kind) {
  switch (kind) {
    case frontend::OptionKind::FLAG: return "flag";
    case frontend::OptionKind::NUMBER: return "number";
    case frontend::OptionKind::CHOICE: return "choice";
    case frontend::OptionKind::TEXT: return "text";
    case frontend::OptionKind::LIST: return "list";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkoptions OUT.js\n");
    return 2;
  }
  std::string js =
      "// The program's host options that have an effect on the page, by name:\n"
      "// written by mkoptions from the program's option table.\n"
      "'use strict';\n"
      "const TORVA_OPTIONS = Object.freeze({\n";
  for (const frontend::HostOption& row : frontend::host_option_table()) {
    if ((row.applies & frontend::IN_PAGE) == 0) continue;
    js += "  " + quoted(row.name) + ": { kind: " + quoted(kind_name(row.kind));
    if (row.kind == frontend::OptionKind::NUMBER)
      js += ", min: " + std::to_string(row.min) + ", max: " + std::to_string(row.max);
    if (row.kind == frontend::OptionKind::CHOICE) {
      std::string values;
      for (const std::string& v : frontend::option_choices(row)) values += (values.empty() ? "" : ", ") + quoted(v);
      js += ", values: [" + values + "]";
    }
    js += " },\n";
  }
  js += "});\n";
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(js.data(), 1, js.size(), f) != js.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
