#include "host/options.h"

#include <cstring>

namespace frontend {

namespace {
bool number(const std::string& s, uint64_t max, uint64_t* out) {
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}
}  // namespace

bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error, const HostOptions* base) {
  *out = base != nullptr ? *base : HostOptions{};
  out->game_args.clear();
  out->lang_named = false;
  out->game_args.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "torva");
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") {
      out->help = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      out->game_args.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool has_value = false;
    if (auto eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    }
    auto bad = [&](const char* why) {
      *error = std::string(why) + ": " + a;
      return false;
    };
    uint64_t v = 0;
    if (name == "--frontend") {
      if (value != "window" && value != "terminal" && value != "headless")
        return bad("--frontend takes window, terminal or headless");
      out->frontend = value;
    } else if (name == "--data") {
      if (!has_value || value.empty()) return bad("--data needs a directory");
      out->data_dir = value;
    } else if (name == "--pictures") {
      if (!has_value || value.empty()) return bad("--pictures needs images, separated by commas");
      out->pictures.clear();
      for (size_t at = 0;;) {
        const size_t comma = value.find(',', at);
        out->pictures.push_back(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (out->pictures.back().empty()) return bad("--pictures has an empty image name");
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      if (out->pictures.size() > 6) return bad("--pictures takes six images at most");
    } else if (name == "--seed") {
      if (!number(value, 0xFFFFFFFFu, &v)) return bad("--seed takes a number 0..4294967295");
      out->seed = static_cast<uint32_t>(v);
    } else if (name == "--script") {
      if (!has_value || value.empty()) return bad("--script needs a file, or - for standard input");
      out->script = value;
    } else if (name == "--max-ticks") {
      if (!number(value, UINT64_MAX / 2, &v) || v == 0) return bad("--max-ticks takes a positive number");
      out->max_ticks = v;
    } else if (name == "--lang") {
      if (value != "ja" && value != "en") return bad("--lang takes ja or en");
      out->lang = value;
      out->lang_named = true;
    } else if (name == "--help" && !has_value) {
      out->help = true;
    } else if (name == "--version" && !has_value) {
      out->version = true;
    } else if (name == "--scale") {
      if (!number(value, 16, &v) || v == 0) return bad("--scale takes a whole number 1..16");
      out->scale = static_cast<int>(v);
    } else if (name == "--fullscreen" && !has_value) {
      out->fullscreen = true;
    } else if (name == "--aspect") {
      if (value != "square" && value != "4:3") return bad("--aspect takes square or 4:3");
      out->aspect_4_3 = value == "4:3";
    } else if (name == "--sharp" && !has_value) {
      out->sharp = true;
    } else if (name == "--mute" && !has_value) {
      out->mute = true;
    } else if (name == "--volume") {
      if (!number(value, 100, &v)) return bad("--volume takes a number 0..100");
      out->volume = static_cast<int>(v);
    } else if (name == "--marks" && !has_value) {
      out->marks = true;
    } else if (name == "--record") {
      if (!has_value || value.empty()) return bad("--record needs a file");
      out->record = value;
    } else if (name == "--replay") {
      if (!has_value || value.empty()) return bad("--replay needs a file");
      out->replay = value;
    } else if (name == "--write-settings" && !has_value) {
      out->write_settings = true;
    } else {
      *error = "unknown option: " + a + " (try --help)";
      return false;
    }
  }
  if (out->data_dir && !out->pictures.empty()) {
    *error = "--data and --pictures cannot be used together";
    return false;
  }
  return true;
}

std::string usage_text() {
  return "usage: torva [host options] [/CG | /T1../T4 | /T]\n"
         "\n"
         "Game options may stand anywhere after or among the host options (torva\n"
         "--seed=7 /T4 works), but only the first game argument counts:\n"
         "  /CG             show every picture at its true colours before play\n"
         "  /T1 .. /T4      start at stage 1 to 4\n"
         "  /T              training: no pictures, 990 seconds a turn\n"
         "\n"
         "Host options:\n"
         "  --frontend=window|terminal|headless\n"
         "                  where to play (default: a window when a display opens,\n"
         "                  else the terminal)\n"
         "  --data=DIR      directory of rgb.dat and the pictures (default: the\n"
         "                  current directory if it holds rgb.dat, else the\n"
         "                  built-in pictures)\n"
         "  --pictures=IMAGE,...\n"
         "                  play your own PNG or JPEG images (1 to 6), made into a\n"
         "                  pack in memory as torva-pack make would; fewer than four\n"
         "                  repeat in order\n"
         "  --seed=N        seed of the board deals (default: the clock)\n"
         "  --script=FILE   scripted input, - for standard input\n"
         "  --max-ticks=N   headless: stop with status 4 after N ticks (default 1000000)\n"
         "  --lang=ja|en    the game's own Japanese texts (default), or English ones\n"
         "  --scale=N       window: N times 640 x 400 (default: the largest that fits)\n"
         "  --fullscreen    window: start in desktop fullscreen (Alt+Enter, F11 toggle)\n"
         "  --aspect=square|4:3\n"
         "                  window: square pixels, or the 4:3 shape of a period monitor\n"
         "  --sharp         window: integer scale up, then smooth down to fit\n"
         "  --mute          no sound (F9 in the window turns it on and off)\n"
         "  --volume=N      loudness of the bell, 0..100 (default 100)\n"
         "  --marks         shapes over the blocks, so colours read without hue\n"
         "  --record=FILE   write the game as a script that replays it headlessly\n"
         "                  (status 1 if it cannot be written whole)\n"
         "  --replay=FILE   play a recorded game back at real speed, in its language\n"
         "                  unless --lang is given; it writes no files\n"
         "  --write-settings\n"
         "                  write the settings in force to the settings file\n"
         "  -h, --help, --version\n";
}

}  // namespace frontend
