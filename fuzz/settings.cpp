// The settings file's parser, a whole file at a time. Every complaint names
// the file and line, and what was read writes out as a file that reads back
// without complaint to the same settings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  frontend::HostOptions options;
  std::vector<std::string> problems;
  frontend::parse_settings(std::string(reinterpret_cast<const char*>(data), size), "f.ini", &options, &problems);
  for (const auto& p : problems)
    if (p.rfind("f.ini:", 0) != 0) __builtin_trap();
  if (options.key_binding_lines.size() != options.key_bindings.size()) __builtin_trap();
  const std::string text = frontend::settings_text(options);
  frontend::HostOptions back;
  problems.clear();
  frontend::parse_settings(text, "w.ini", &back, &problems);
  if (!problems.empty() || frontend::settings_text(back) != text) __builtin_trap();
  return 0;
}
