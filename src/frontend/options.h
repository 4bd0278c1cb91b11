// Host options: every argument that begins with "--" is the host's and is
// taken out before the game sees its first argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

struct HostOptions {
  std::string frontend;  // "", "window", "terminal", "headless"
  std::optional<std::string> data_dir;
  std::vector<std::string> pictures;  // --pictures=IMAGE,...: a pack made in memory
  std::optional<uint32_t> seed;
  std::optional<std::string> script;
  uint64_t max_ticks = 1'000'000;
  std::string lang = "ja";  // "ja" (the game's own texts) or "en"
  bool lang_named = false;  // by this command line (a recording's own gives way to it)
  bool help = false;
  bool version = false;
  // Window.
  int scale = 0;  // 0: the largest that fits
  bool fullscreen = false;
  bool aspect_4_3 = false;
  bool sharp = false;
  // Sound (window, terminal).
  bool mute = false;
  int volume = 100;  // 0..100
  // Shapes over the blocks, so that colours are told apart without hue.
  bool marks = false;
  // Replays: write the run as a script; play a script back at real speed.
  std::optional<std::string> record;
  std::optional<std::string> replay;
  // Host keys for PC-98 keys (window): key code, SDL key name.
  std::vector<std::pair<int, std::string>> key_bindings;
  // Where each of key_bindings was set ("FILE:LINE"), for the window's complaints.
  std::vector<std::string> key_binding_lines;
  // Controller buttons ("a", "b", "x", "y", "start", "back") to key codes, -1 none.
  std::vector<std::pair<std::string, int>> pad_bindings;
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
