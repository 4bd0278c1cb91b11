// The host's command line: the input split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args{"torva"};
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(static_cast<char>(data[i]));
    }
  }
  // The last argument has no NUL after it and is added here, so empty input still gives one empty
  // argument.
  args.push_back(arg);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not grow or change from here on.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  frontend::HostOptions options;
  std::string error;
  frontend::parse_host_options(static_cast<int>(args.size()), argv.data(), &options, &error);
  return 0;
}
