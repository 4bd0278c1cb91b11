// Host options: every argument that begins with "--" is the host's and is
// taken out before the game sees its first argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_options.h"

namespace frontend {

// The front-ends' own options (FrontendOptions) and the host's.
struct HostOptions : FrontendOptions {
  std::string frontend;  // "", "window", "terminal", "headless"
  std::optional<std::string> data_dir;
  std::vector<std::string> pictures;  // --pictures=IMAGE,...: a pack made in memory
  std::optional<uint32_t> seed;
  std::optional<std::string> script;
  std::string lang = "ja";  // "ja" (the game's own texts) or "en"
  bool lang_named = false;  // by this command line (a recording's own gives way to it)
  bool help = false;
  bool version = false;
  // Write the settings file from the settings in force, then exit.
  bool write_settings = false;
  // What is left for the game: argv[0] and the game's own arguments.
  std::vector<std::string> game_args;
};

// false with *error naming the option on an unknown or malformed one.
// base: the settings the options start from (the settings file's).
bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error,
                        const HostOptions* base = nullptr);

// The --help text.
std::string usage_text();

}  // namespace frontend
