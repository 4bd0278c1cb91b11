// Host options: every argument that begins with "--" is the host's and is
// taken out before the game sees its first argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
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
  // The live game's journal (default: in the state directory); headless
  // runs keep one only when it is named.
  std::optional<std::string> journal;
  // Go on with the game a journal holds ("": the default journal).
  std::optional<std::string> resume;
  std::string lang = "ja";  // "ja" (the game's own texts) or "en"
  bool lang_named = false;  // by this command line (a recording's own gives way to it)
  bool help = false;
  bool version = false;
  // Write the settings file from the settings in force, then exit.
  bool write_settings = false;
  // What is left for the game: argv[0] and the game's own arguments.
  std::vector<std::string> game_args;
};

// Where a host option has an effect.
enum OptionPlace : unsigned {
  IN_WINDOW = 1,
  IN_TERMINAL = 2,
  IN_HEADLESS = 4,
  IN_PAGE = 8,  // the browser page: its URL parameters and its own settings
  NATIVE = IN_WINDOW | IN_TERMINAL | IN_HEADLESS,
  EVERYWHERE = NATIVE | IN_PAGE,
};

enum class OptionKind {
  FLAG,    // --NAME, no value
  NUMBER,  // --NAME=N, min..max
  CHOICE,  // --NAME=one of values
  TEXT,    // --NAME=something, not empty
  MAYBE_TEXT,  // --NAME alone, or --NAME=something (into an optional, "" when alone)
  LIST,    // --NAME=A,B,...: up to max, none empty
};

// The member of HostOptions an option sets.
using OptionField =
    std::variant<bool HostOptions::*, int HostOptions::*, uint64_t HostOptions::*, std::optional<uint32_t> HostOptions::*,
                 std::string HostOptions::*, std::optional<std::string> HostOptions::*,
                 std::vector<std::string> HostOptions::*>;

// Its key in the settings file's [torva].
struct OptionSetting {
  const char* key = nullptr;  // none: not a setting
  int place = 0;              // its order in the file written
  const char* values = nullptr;  // what it takes, in the file's words
  const char* comment = nullptr;  // the lines above it in the file written
  const char* unset = nullptr;  // a value that puts the default back (scale = 0)
};

// One host option: all that the command line, --help, the settings file
// and the page know of it. A new option is one row of host_option_table().
struct HostOption {
  const char* name = nullptr;  // --NAME
  OptionKind kind = OptionKind::FLAG;
  // CHOICE: the values, "a|b" (into a bool: the second is true); else what
  // --help calls the value ("N", "FILE").
  const char* value = nullptr;
  uint64_t min = 0, max = 0;  // NUMBER: the range; LIST: at most max
  OptionField field = {};
  // What a bad value is told: CHOICE says its values; LIST has two more, for
  // an empty item and for too many.
  const char* error = nullptr;
  const char* help = nullptr;  // its --help lines, "\n" between; none: named in another row's
  unsigned applies = 0;  // OptionPlace
  OptionSetting setting = {};
  char short_name = 0;  // -X
  const char* help_name = nullptr;  // --help's own spelling of it, when not made from the above
  const char* list_errors[2] = {nullptr, nullptr};
  bool HostOptions::* named = nullptr;  // set when the command line names it (not the settings file)
};

// Every host option, in the order --help lists them.
const std::vector<HostOption>& host_option_table();

// The row of --NAME, or null.
const HostOption* find_host_option(const std::string& name);

// Sets the row's field from value (as after "--NAME="); false with *error
// the row's message when value is none of what it takes.
bool set_host_option(const HostOption& row, const std::string& value, HostOptions* out, std::string* error);

// A CHOICE row's values, in order.
std::vector<std::string> option_choices(const HostOption& row);

// The field's value as the settings file writes it.
std::string host_option_value(const HostOption& row, const HostOptions& o);

// false with *error naming the option on an unknown or malformed one.
// base: the settings the options start from (the settings file's).
bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error,
                        const HostOptions* base = nullptr);

// The --help text.
std::string usage_text();

}  // namespace frontend
