/*
 * Turns INI text into HostOptions and back, and reads and writes the file that holds it. Reading
 * goes from read_settings through a bounded file read to parse_settings, which stores what it can
 * use and appends a message for a bad line instead of stopping. Writing goes from
 * write_settings_file to settings_text and on to a whole-file replacement. Both directions take
 * the [torva] rows from the same host option table, so a row with a key there is parsed and
 * written without a change here.
 */
#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/small_file.h"
#include "machine/machine.h"
#include "machine/plain_text.h"

namespace frontend {

namespace {

// The PC-98 keys the game reads, as [keys] names them, with the host keys
// that stand for them when nothing is bound (SDL's key names).
struct KeyDefault {
  const char* name;
  const char* host_keys;
};
// Serves the comments of the written file alone: parse_settings binds nothing from it, so a change
// here alters what the file says, not what a key does.
constexpr KeyDefault KEY_DEFAULTS[] = {
    {"UP", "Up"},
    {"DOWN", "Down"},
    {"LEFT", "Left"},
    {"RIGHT", "Right"},
    {"KP0", "Keypad 0, Insert, Backspace"},
    {"SPACE", "Space"},
    {"RETURN", "Return, Keypad Enter"},
    {"ESC", "Escape"},
    {"HELP", "End, F1"},
    {"HOME", "Home"},
    {"SHIFT", "Left Shift, Right Shift"},
};

// Controller buttons of [gamepad], with what they are when nothing is set.
struct PadDefault {
  const char* button;
  const char* key;
};
// Doubles as the list of buttons parse_settings accepts. A key is lower-cased before it is
// compared with these names, so they must be lower case, and the error message there repeats them
// by hand.
constexpr PadDefault PAD_DEFAULTS[] = {
    {"a", "SPACE"}, {"b", "KP0"}, {"x", "RETURN"}, {"y", "none"}, {"start", "RETURN"}, {"back", "HELP"},
};

// Stripping \r lets lines that end in CR LF parse like others. For " ab " the first and last
// positions are 1 and 2, so 2 - 1 + 1 = 2 characters are kept.
std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// 1 true, 0 false, -1 neither.
int boolean(const std::string& v) {
  const std::string l = lower(v);
  if (l == "true" || l == "yes" || l == "on" || l == "1") return 1;
  if (l == "false" || l == "no" || l == "off" || l == "0") return 0;
  return -1;
}

std::vector<std::string> split_list(const std::string& v) {
  std::vector<std::string> out;
  for (std::string_view piece : machine::pieces_of(v, ',')) {
    const std::string item = trim(std::string(piece));
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// The rows of [torva], in the order the file written has them.
const std::vector<const HostOption*>& setting_rows() {
  static const std::vector<const HostOption*> rows = [] {
    std::vector<const HostOption*> out;
    // The rows point into the table, which must therefore outlive them; they are collected once,
    // at the first call. A row without a key has no place in the file.
    for (const HostOption& row : host_option_table())
      if (row.setting.key != nullptr) out.push_back(&row);
    std::stable_sort(out.begin(), out.end(),
                     [](const HostOption* a, const HostOption* b) { return a->setting.place < b->setting.place; });
    return out;
  }();
  return rows;
}

// parse_settings passes the key in lower case and the comparison is exact, so a key in the table
// must be lower case to be found.
const HostOption* setting_row(const std::string& key) {
  for (const HostOption* row : setting_rows())
    if (key == row->setting.key) return row;
  return nullptr;
}

std::string setting_names() {
  std::string names;
  for (const HostOption* row : setting_rows()) names += std::string(names.empty() ? "" : ", ") + row->setting.key;
  return names;
}

// The [keys] name of a game key code; "none" when it has none.
}  // namespace

std::string settings_path() { return xdg_file("XDG_CONFIG_HOME", ".config", "torva.ini"); }

// Goes line by line, carrying the current section along. Bindings are appended to *out, so a
// second text parsed into the same options adds to those of the first.
void parse_settings(const std::string& text, const std::string& name, HostOptions* out,
                    std::vector<std::string>* problems) {
  std::string section;
  int number = 0;
  auto problem = [&](const std::string& what) {
    problems->push_back(name + ":" + std::to_string(number) + ": " + what + "; the line is ignored");
  };
  for (std::string_view line : machine::pieces_of(text)) {
    ++number;
    const std::string t = trim(std::string(line));
    // Comments take whole lines: in "key = 2 # two" the value is "2 # two".
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t.front() == '[') {
      if (t.back() != ']') {
        problem("a section name needs its closing ]");
        continue;
      }
      // A lone [ has failed the test above, so t has at least two characters here and size() - 2
      // cannot wrap.
      section = lower(trim(t.substr(1, t.size() - 2)));
      if (section != "torva" && section != "keys" && section != "gamepad") {
        problem("unknown section [" + section + "] (there are [torva], [keys] and [gamepad])");
        section = "?";
      }
      continue;
    }
    const size_t eq = t.find('=');
    if (eq == std::string::npos) {
      problem("not a setting (key = value)");
      continue;
    }
    const std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
    if (section == "?") continue;  // named once, at its header
    if (section.empty() || section == "torva") {
      const std::string k = lower(key);
      const HostOption* row = setting_row(k);
      if (row == nullptr) {
        problem("unknown setting " + key + " (there are " + setting_names() + ")");
        continue;
      }
      auto bad_value = [&] { problem(k + " takes " + row->setting.values); };
      if (row->kind == OptionKind::FLAG) {
        const int b = boolean(value);
        if (b < 0) bad_value();
        else out->*std::get<bool HostOptions::*>(row->field) = b;
        continue;
      }
      // The default, which the command line cannot name (a window where a
      // display opens; the largest scale).
      if (row->setting.unset != nullptr && value == row->setting.unset) {
        // visit supplies the member's type and a fresh HostOptions its value, so no default is
        // repeated here.
        std::visit([&](auto field) { out->*field = HostOptions{}.*field; }, row->field);
        continue;
      }
      // The command line's own rules.
      std::string error;
      if (!set_host_option(*row, value, out, &error)) bad_value();
    } else if (section == "keys") {
      if (!is_game_key(key)) {
        problem("unknown game key " + key + " (" + GAME_KEY_LIST + ")");
        continue;
      }
      const auto names = split_list(value);
      if (names.empty()) {
        problem(key + " needs at least one key name (SDL's key names, separated by commas)");
        continue;
      }
      const int code = machine::key::from_name(key);
      for (const auto& n : names) {
        out->key_bindings.emplace_back(code, n);
        out->key_binding_lines.push_back(name + ":" + std::to_string(number));
      }
    } else if (section == "gamepad") {
      const std::string button = lower(key);
      bool known = false;
      for (const auto& d : PAD_DEFAULTS) known |= button == d.button;
      if (!known) {
        problem("unknown button " + key + " (a b x y start back)");
        continue;
      }
      const int code = lower(value) == "none" ? -1 : machine::key::from_name(value);
      // A negative code means either none or a name that from_name does not know, so the word
      // itself is checked again to tell them apart.
      if (code < 0 && lower(value) != "none") {
        problem("unknown game key " + value + " (" + GAME_KEY_LIST + ", or none)");
        continue;
      }
      out->pad_bindings.emplace_back(button, code);
    }
  }
}

void read_settings(const std::string& path, HostOptions* out, std::vector<std::string>* problems) {
  if (path.empty()) return;
  // A settings file is a few lines; a huge one is not ours.
  std::string text, why;
  switch (read_small_file(path, 1 << 20, &text, &why)) {
    case ReadResult::MISSING:
      return;
    case ReadResult::TOO_LARGE:
    case ReadResult::FAILED:
      problems->push_back(path + ": " + why);
      return;
    case ReadResult::READ:
      parse_settings(text, path, out, problems);
  }
}

std::string settings_text(const HostOptions& o) {
  std::string s;
  s += "# TORVA settings. Options on the command line override these.\n"
       "# Written by torva --write-settings; edit freely.\n"
       "\n[torva]\n";
  for (const HostOption* row : setting_rows()) {
    // A row's comment may span lines, and each needs its own # or parse_settings would take it for
    // a setting: "a\nb" comes out as "# a" and "# b".
    for (const char* line = row->setting.comment;;) {
      const char* end = std::strchr(line, '\n');
      s += "# " + (end == nullptr ? std::string(line) : std::string(line, end)) + "\n";
      if (end == nullptr) break;
      line = end + 1;
    }
    s += std::string(row->setting.key) + " = " + host_option_value(*row, o) + "\n";
  }
  s += "\n[keys]\n"
       "# Host keys for the game's keys in the window, by SDL's key names, several\n"
       "# separated by commas. A key named here stands for that game key; the\n"
       "# defaults below stay for the keys not named.\n";
  for (const auto& d : KEY_DEFAULTS) {
    std::string bound;
    // Joins the host keys bound to this game key into one line, in the form split_list takes
    // apart. With none bound only the comment is written, so reading the file back adds no
    // binding.
    for (const auto& [code, name] : o.key_bindings)
      if (code == machine::key::from_name(d.name)) bound += (bound.empty() ? "" : ", ") + name;
    s += std::string("# ") + d.name + " is " + d.host_keys + " by default\n";
    if (!bound.empty()) s += std::string(d.name) + " = " + bound + "\n";
  }
  s += "\n[gamepad]\n"
       "# What each controller button stands for (a game key, or none). The d-pad\n"
       "# and the left stick move the cursor; Start with Back held quits.\n";
  for (const auto& d : PAD_DEFAULTS) {
    std::string value = d.key;
    for (const auto& [button, code] : o.pad_bindings) {
      if (button != d.button) continue;
      // The loop goes on after a match, so a button bound twice is written with its last binding.
      value = game_key_name(code);
    }
    s += std::string(d.button) + " = " + value + "\n";
  }
  return s;
}

bool write_settings_file(const std::string& path, const HostOptions& o, std::string* error) {
  if (path.empty()) {
    *error = "no folder for the settings (neither XDG_CONFIG_HOME nor HOME is set)";
    return false;
  }
  // Its folder, and the folder above it (~/.config may not be there yet).
  const std::string dir = path.substr(0, path.rfind('/'));
  // For /h/.config/torva/torva.ini, dir is /h/.config/torva and parent is /h/.config. The parent
  // comes first because mkdir makes one level at a time; a folder missing above it is an error.
  const std::string parent = dir.substr(0, dir.rfind('/'));
  for (const std::string& d : {parent, dir})
    if (!d.empty() && mkdir(d.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot make " + d + ": " + std::strerror(errno);
      return false;
    }
  // A dotfile setup links torva.ini elsewhere: the link stays, its target is replaced.
  std::string target;
  errno = 0;
  if (!link_target(path, &target, error)) return false;
  return replace_file(target, settings_text(o), error);
}

}  // namespace frontend
