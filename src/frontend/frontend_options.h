// What a front-end is told of the host's options and settings: plain
// values, so that a front-end needs nothing of the host that parsed them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

struct FrontendOptions {
  // The run limit of a headless run, in ticks.
  uint64_t max_ticks = 1'000'000;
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
};

// The game keys a player may bind, as the settings' [keys] names them.
inline constexpr const char* GAME_KEY_LIST = "UP DOWN LEFT RIGHT KP0 SPACE RETURN ESC HELP HOME SHIFT";
// Whether name is one of GAME_KEY_LIST.
bool is_game_key(const std::string& name);
// The name in GAME_KEY_LIST of a key code; "none" for others.
std::string game_key_name(int code);

// One line for each host key name of key_bindings that known() refuses,
// naming the file and line that set it; those keys are to be ignored.
std::vector<std::string> unknown_host_keys(const FrontendOptions& o, bool (*known)(const char* name));

}  // namespace frontend
