// Writes the page's script with the host options that have an effect on the
// page, from the program's option table, in place of its /*@HOST_OPTIONS@*/ {}:
// the page's URL parameters and settings follow the table rather than a
// list of its own.
//   mkoptions PAGE.js OUT.js
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "host/options.h"

namespace {

constexpr const char* PLACE = "/*@HOST_OPTIONS@*/ {}";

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
    case frontend::OptionKind::MAYBE_TEXT: return "maybe-text";
    case frontend::OptionKind::LIST: return "list";
  }
  return "";
}

// { name: { kind: ..., min, max | values }, ... } of the page's rows.
std::string page_options() {
  std::string js = "{\n";
  for (const frontend::HostOption& row : frontend::host_option_table()) {
    if ((row.applies & frontend::IN_PAGE) == 0) continue;
    js += "    " + quoted(row.name) + ": { kind: " + quoted(kind_name(row.kind));
    if (row.kind == frontend::OptionKind::NUMBER)
      js += ", min: " + std::to_string(row.min) + ", max: " + std::to_string(row.max);
    if (row.kind == frontend::OptionKind::CHOICE) {
      std::string values;
      for (const std::string& v : frontend::option_choices(row)) values += (values.empty() ? "" : ", ") + quoted(v);
      js += ", values: [" + values + "]";
    }
    js += " },\n";
  }
  return js + "  }";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkoptions PAGE.js OUT.js\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string js = text.str();
  const size_t at = js.find(PLACE);
  if (!in || at == std::string::npos || js.find(PLACE, at + 1) != std::string::npos) {
    std::fprintf(stderr, "mkoptions: %s: not one %s\n", argv[1], PLACE);
    return 1;
  }
  js.replace(at, std::string(PLACE).size(), page_options());
  std::FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr || std::fwrite(js.data(), 1, js.size(), f) != js.size() || std::fclose(f) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
