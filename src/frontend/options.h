// Host options: every argument that begins with "--" is the host's and is
// taken out before the game sees its first argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frontend {

struct HostOptions {
  std::string frontend;  // "", "window", "terminal", "headless"
  std::optional<std::string> data_dir;
  std::vector<std::string> pictures;  // --pictures=IMAGE,...: a pack made in memory
  std::optional<uint32_t> seed;
  std::optional<std::string> script;
  uint64_t max_ticks = 1'000'000;
  bool help = false;
  bool version = false;
  // Window.
  int scale = 0;  // 0: the largest that fits
  bool fullscreen = false;
  bool aspect_4_3 = false;
  bool sharp = false;
  // What is left for the game: argv[0] and the game's own arguments.
  std::vector<std::string> game_args;
};

// false with *error naming the option on an unknown or malformed one.
bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error);

// The --help text.
std::string usage_text();

}  // namespace frontend
