/*
 * Reads the command line into HostOptions and prints --help, both driven by one table whose rows
 * pair an option's name with a pointer to the member it sets. parse_host_options splits each
 * argument into name and value, finds the row and hands both to set_host_option, which checks the
 * value by the row's kind before storing it; arguments that are not the host's collect in
 * game_args. host_option_value goes the other way, from member to text. The row's kind and the
 * type of its field must agree, as the visitors choose what to store by the field's type.
 */
#include "host/options.h"

#include <cstring>

namespace frontend {

namespace {

// Decimal digits only: no sign, space or other base. *out is written only on success, so a
// caller's value survives a refusal.
bool number(const std::string& s, uint64_t max, uint64_t* out) {
  // Nineteen digits at most come to 9999999999999999999, which is below 2^64, so the sum below
  // cannot wrap before it is compared with max. Leading zeros count towards the nineteen.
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

// "a, b or c".
std::string one_of(const HostOption& row) {
  // For window|terminal|headless the separators are "", ", " and " or ". The first item is tested
  // before the last, so a lone value gets no " or " in front.
  const auto c = option_choices(row);
  std::string s;
  for (size_t i = 0; i < c.size(); ++i) s += (i == 0 ? "" : i + 1 == c.size() ? " or " : ", ") + c[i];
  return s;
}

// The visitor of one lambda for each kind of field.
template <class... F>
struct Each : F... {
  using F::operator()...;
};
// Lets Each{...} deduce its base classes from the lambdas in the braces, whose types have no names
// to write out.
template <class... F>
Each(F...) -> Each<F...>;

}  // namespace

// The table is built on the first call and stays constant until the program ends, so pointers to
// its rows, as find_host_option returns, may be kept.
const std::vector<HostOption>& host_option_table() {
  using K = OptionKind;
  using O = HostOptions;
  // A range that leaves out .min starts at 0. The order of CHOICE values matters where the field
  // is a bool: for aspect, "square" stores false and "4:3" true, so swapping them would turn the
  // meaning round.
  static const std::vector<HostOption> table = {
      {.name = "frontend",
       .kind = K::CHOICE,
       .value = "window|terminal|headless",
       .field = &O::frontend,
       .help = "where to play (default: a window when a display opens,\n"
               "else the terminal)",
       .applies = NATIVE,
       .setting = {"frontend", 1, "window, terminal or headless, or nothing (a window where a display opens)",
                   "Where to play: window, terminal or headless (empty: a window when a\n"
                   "display opens, else the terminal).",
                   ""}},
      {.name = "data",
       .kind = K::TEXT,
       .value = "DIR",
       .field = &O::data_dir,
       .error = "--data needs a directory",
       .help = "directory of rgb.dat and the pictures (default: the\n"
               "current directory if it holds rgb.dat, else the\n"
               "built-in pictures)",
       .applies = EVERYWHERE},
      {.name = "pictures",
       .kind = K::LIST,
       .value = "IMAGE,...",
       .max = 6,
       .field = &O::pictures,
       .error = "--pictures needs images, separated by commas",
       .help = "play your own PNG or JPEG images (1 to 6), made into a\n"
               "pack in memory as torva-pack make would; fewer than four\n"
               "repeat in order",
       .applies = NATIVE,
       .list_errors = {"--pictures has an empty image name", "--pictures takes six images at most"}},
      {.name = "seed",
       .kind = K::NUMBER,
       .value = "N",
       .max = 0xFFFFFFFFu,
       .field = &O::seed,
       .error = "--seed takes a number 0..4294967295",
       .help = "seed of the board deals (default: the clock)",
       .applies = EVERYWHERE},
      {.name = "script",
       .kind = K::TEXT,
       .value = "FILE",
       .field = &O::script,
       .error = "--script needs a file, or - for standard input",
       .help = "scripted input, - for standard input",
       .applies = NATIVE},
      {.name = "max-ticks",
       .kind = K::NUMBER,
       .value = "N",
       .min = 1,
       .max = UINT64_MAX / 2,
       .field = &O::max_ticks,
       .error = "--max-ticks takes a positive number",
       .help = "stop with status 4 after N ticks (default 1000000)",
       .applies = IN_HEADLESS},
      {.name = "lang",
       .kind = K::CHOICE,
       .value = "ja|en",
       .field = &O::lang,
       .help = "the game's own Japanese texts (default), or English ones",
       .applies = EVERYWHERE,
       .setting = {"lang", 9, "ja or en", "The game's texts: ja, its own Japanese, or en, English."},
       .named = &O::lang_named},
      {.name = "scale",
       .kind = K::NUMBER,
       .value = "N",
       .min = 1,
       .max = 16,
       .field = &O::scale,
       .error = "--scale takes a whole number 1..16",
       .help = "N times 640 x 400 (default: the largest that fits)",
       .applies = IN_WINDOW,
       .setting = {"scale", 2, "a whole number 0..16 (0: the largest that fits)",
                   "Window size as a whole factor of 640 x 400; 0 is the largest that fits.", "0"}},
      {.name = "fullscreen",
       .kind = K::FLAG,
       .field = &O::fullscreen,
       .help = "start in desktop fullscreen (Alt+Enter, F11 toggle)",
       .applies = IN_WINDOW,
       .setting = {"fullscreen", 3, "true or false",
                   "Start in desktop fullscreen (Alt+Enter and F11 toggle it): true or false."}},
      {.name = "aspect",
       .kind = K::CHOICE,
       .value = "square|4:3",
       .field = &O::aspect_4_3,
       .help = "square pixels, or the 4:3 shape of a period monitor",
       .applies = IN_WINDOW,
       .setting = {"aspect", 4, "square or 4:3", "Pixel shape: square, or 4:3 for the shape of a period monitor."}},
      {.name = "sharp",
       .kind = K::FLAG,
       .field = &O::sharp,
       .help = "integer scale up, then smooth down to fit",
       .applies = IN_WINDOW,
       .setting = {"sharp", 5, "true or false", "Integer scale up, then one smooth step down to fill the window."}},
      {.name = "mute",
       .kind = K::FLAG,
       .field = &O::mute,
       .help = "no sound (F9 in the window turns it on and off)",
       .applies = IN_WINDOW | IN_TERMINAL | IN_PAGE,
       .setting = {"mute", 6, "true or false", "No sound (F9 in the window turns it on and off)."}},
      {.name = "volume",
       .kind = K::NUMBER,
       .value = "N",
       .max = 100,
       .field = &O::volume,
       .error = "--volume takes a number 0..100",
       .help = "loudness of the bell, 0..100 (default 100)",
       .applies = IN_WINDOW | IN_PAGE,
       .setting = {"volume", 7, "a whole number 0..100", "Loudness of the bell, 0..100."}},
      {.name = "marks",
       .kind = K::FLAG,
       .field = &O::marks,
       .help = "shapes over the blocks, so colours read without hue",
       .applies = IN_WINDOW | IN_TERMINAL | IN_PAGE,
       .setting = {"marks", 8, "true or false", "Shapes over the blocks, so the colours read without hue."}},
      {.name = "record",
       .kind = K::TEXT,
       .value = "FILE",
       .field = &O::record,
       .error = "--record needs a file",
       .help = "write the game as a script that replays it headlessly\n"
               "(status 1 if it cannot be written whole)",
       .applies = EVERYWHERE},
      {.name = "replay",
       .kind = K::TEXT,
       .value = "FILE",
       .field = &O::replay,
       .error = "--replay needs a file",
       .help = "play a recorded game back at real speed, in its language\n"
               "unless --lang is given; it writes no files",
       .applies = EVERYWHERE},
      {.name = "journal",
       .kind = K::TEXT,
       .value = "FILE",
       .field = &O::journal,
       .error = "--journal needs a file",
       .help = "keep the game's journal in FILE (a live game keeps one in\n"
               "$XDG_STATE_HOME/torva/journal; headless, only when named)",
       .applies = NATIVE},
      {.name = "resume",
       .kind = K::MAYBE_TEXT,
       .value = "FILE",
       .field = &O::resume,
       .error = "--resume=FILE needs a file",
       .help = "continue the game left in the journal (or in FILE) where\n"
               "it was left",
       .applies = NATIVE,
       .help_name = "--resume, --resume=FILE"},
      {.name = "write-settings",
       .kind = K::FLAG,
       .field = &O::write_settings,
       .help = "write the settings in force to the settings file",
       .applies = NATIVE},
      {.name = "help",
       .kind = K::FLAG,
       .field = &O::help,
       .help = "",
       .applies = NATIVE,
       .short_name = 'h',
       .help_name = "-h, --help, --version"},
      {.name = "version", .kind = K::FLAG, .field = &O::version, .applies = NATIVE},
  };
  return table;
}

// Splits at each bar: "square|4:3" has its bar at 6, giving "square", then the rest from 7, "4:3".
// A value without a bar comes back as one item. The row must have a value, since a std::string
// cannot be made from null.
std::vector<std::string> option_choices(const HostOption& row) {
  std::vector<std::string> out;
  const std::string v = row.value;
  for (size_t at = 0;;) {
    const size_t bar = v.find('|', at);
    out.push_back(v.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) return out;
    at = bar + 1;
  }
}

// The name comes without its dashes and without "=value", and must match whole: no abbreviations.
const HostOption* find_host_option(const std::string& name) {
  for (const HostOption& row : host_option_table())
    if (name == row.name) return &row;
  return nullptr;
}

// The field is written only once the value has passed, so a refusal leaves *out as it was. The
// row's named member is not touched here; parse_host_options sets it, which keeps a value set from
// elsewhere from counting as named on the command line.
bool set_host_option(const HostOption& row, const std::string& value, HostOptions* out, std::string* error) {
  auto bad = [&](const char* why) {
    *error = why;
    return false;
  };
  uint64_t v = 0;
  switch (row.kind) {
    case OptionKind::FLAG:
      // The value is ignored: a flag can only be turned on here. std::get throws if the row's
      // field is not a bool, whereas the visitors below pass over a type they have no use for.
      out->*std::get<bool HostOptions::*>(row.field) = true;
      return true;
    case OptionKind::NUMBER:
      // number() checks the upper end and the form, the second test the lower end: --scale=0 reads
      // as 0 and is refused because min is 1.
      if (!number(value, row.max, &v) || v < row.min) return bad(row.error);
      // A lambda for the exact field type wins over the generic one, which only makes the visitor
      // complete. The narrowing casts rely on the row's max: 16 and 100 fit an int, and the seed's
      // 4294967295 just fits 32 bits.
      std::visit(Each{[&](int HostOptions::*f) { out->*f = static_cast<int>(v); },
                      [&](uint64_t HostOptions::*f) { out->*f = v; },
                      [&](std::optional<uint32_t> HostOptions::*f) { out->*f = static_cast<uint32_t>(v); },
                      [](auto) {}},
                 row.field);
      return true;
    case OptionKind::CHOICE: {
      const auto c = option_choices(row);
      // Ends as the index of the match, or the number of choices if there is none. A bool field
      // needs the index, a string field the word itself.
      size_t i = 0;
      while (i < c.size() && c[i] != value) ++i;
      if (i == c.size()) {
        *error = std::string("--") + row.name + " takes " + one_of(row);
        return false;
      }
      std::visit(Each{[&](std::string HostOptions::*f) { out->*f = value; },
                      [&](bool HostOptions::*f) { out->*f = i == 1; }, [](auto) {}},
                 row.field);
      return true;
    }
    case OptionKind::TEXT:
      // This also catches the option given without "=", as the parser then passes an empty value:
      // --data alone gets the row's message.
      if (value.empty()) return bad(row.error);
      std::visit(Each{[&](std::optional<std::string> HostOptions::*f) { out->*f = value; },
                      [&](std::string HostOptions::*f) { out->*f = value; }, [](auto) {}},
                 row.field);
      return true;
    case OptionKind::MAYBE_TEXT:
      // Empty is accepted here: an optional holding "" means the option stood alone, while one
      // holding nothing means it was not given.
      std::visit(Each{[&](std::optional<std::string> HostOptions::*f) { out->*f = value; }, [](auto) {}}, row.field);
      return true;
    case OptionKind::LIST: {
      if (value.empty()) return bad(row.error);
      std::vector<std::string> items;
      // Every comma separates, so an item cannot contain one. "a,b" gives "a" from 0 and "b" from
      // 2; "a,,b" and "a," both yield an empty item and are refused.
      for (size_t at = 0;;) {
        const size_t comma = value.find(',', at);
        items.push_back(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (items.back().empty()) return bad(row.list_errors[0]);
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      if (items.size() > row.max) return bad(row.list_errors[1]);
      // Replaces the whole list, so a repeated option does not add to the earlier items.
      out->*std::get<std::vector<std::string> HostOptions::*>(row.field) = std::move(items);
      return true;
    }
  }
  return false;
}

std::string host_option_value(const HostOption& row, const HostOptions& o) {
  // There is no generic lambda in this visitor, so a type added to OptionField will not compile
  // until it has a text form here.
  return std::visit(
      Each{[&](bool HostOptions::*f) -> std::string {
             // A bool behind a CHOICE is written as its word, the reverse of the index test in
             // set_host_option: false gives "square" for aspect, true "4:3".
             if (row.kind == OptionKind::CHOICE) return option_choices(row)[o.*f ? 1 : 0];
             return o.*f ? "true" : "false";
           },
           [&](int HostOptions::*f) { return std::to_string(o.*f); },
           [&](uint64_t HostOptions::*f) { return std::to_string(o.*f); },
           [&](std::optional<uint32_t> HostOptions::*f) { return o.*f ? std::to_string(*(o.*f)) : std::string(); },
           [&](std::string HostOptions::*f) { return o.*f; },
           [&](std::optional<std::string> HostOptions::*f) { return (o.*f).value_or(""); },
           [&](std::vector<std::string> HostOptions::*f) {
             std::string s;
             // An empty s marks the first item; this holds because set_host_option lets no empty
             // item into a list.
             for (const auto& item : o.*f) s += (s.empty() ? "" : ",") + item;
             return s;
           }},
      row.field);
}

// Arguments are taken left to right, so the last of a repeated option wins. On false, *out keeps
// what was read before the bad argument.
bool parse_host_options(int argc, char** argv, HostOptions* out, std::string* error, const HostOptions* base) {
  *out = base != nullptr ? *base : HostOptions{};
  out->game_args.clear();
  // The game's arguments keep the shape of argv, with the program's name at 0, even when the
  // caller gave none.
  out->game_args.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "torva");
  // Cleared after the copy from base, so that only this command line can set them.
  for (const HostOption& row : host_option_table())
    if (row.named != nullptr) out->*row.named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const HostOption* row = nullptr;
    std::string value;
    bool has_value = false;
    // Short options are exactly two characters and carry no value. One that no row claims falls
    // through and, lacking "--", goes to the game.
    if (a.size() == 2 && a[0] == '-') {
      for (const HostOption& r : host_option_table())
        if (r.short_name != 0 && a[1] == r.short_name) row = &r;
    }
    if (row == nullptr) {
      // rfind from position 0 can match only at the start, so this is a prefix test. Arguments
      // such as /T4 are passed on in their order.
      if (a.rfind("--", 0) != 0) {
        out->game_args.push_back(a);
        continue;
      }
      std::string name = a.substr(2);
      // Only the first "=" splits: --data=a=b gives the name "data" and the value "a=b". A value
      // is never looked for in the next argument.
      if (auto eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        has_value = true;
      }
      row = find_host_option(name);
      // A flag takes no value: --help=yes is no option of ours.
      if (row != nullptr && row->kind == OptionKind::FLAG && has_value) row = nullptr;
      // Alone it names the default; with "=" it names a file.
      if (row != nullptr && row->kind == OptionKind::MAYBE_TEXT && has_value && value.empty()) {
        *error = std::string(row->error) + ": " + a;
        return false;
      }
      // Covers a name not in the table, a flag given a value, and a bare "--", whose name is
      // empty.
      if (row == nullptr) {
        *error = "unknown option: " + a + " (try --help)";
        return false;
      }
    }
    if (!set_host_option(*row, value, out, error)) {
      *error += ": " + a;
      return false;
    }
    // Set only after the value was accepted.
    if (row->named != nullptr) out->*row->named = true;
  }
  // Checked after the loop, so the order of the two does not matter and one that came from base
  // counts too.
  if (out->data_dir && !out->pictures.empty()) {
    *error = "--data and --pictures cannot be used together";
    return false;
  }
  return true;
}

std::string usage_text() {
  std::string s =
      "usage: torva [host options] [/CG | /T1../T4 | /T]\n"
      "\n"
      "Game options may stand anywhere after or among the host options (torva\n"
      "--seed=7 /T4 works), but only the first game argument counts:\n"
      "  /CG             show every picture at its true colours before play\n"
      "  /T1 .. /T4      start at stage 1 to 4\n"
      "  /T              training: no pictures, 990 seconds a turn\n"
      "\n"
      "Host options:\n";
  // The name in a column of 16, its lines beside it; a longer name has a line
  // of its own.
  constexpr size_t COLUMN = 18;
  for (const HostOption& row : host_option_table()) {
    // Null help leaves the row out, as for version, which the help row's help_name covers. An
    // empty help still prints the name, with no text beside it.
    if (row.help == nullptr) continue;
    // An option of one front-end only says which.
    std::string first = row.help;
    // The comparison is with the whole mask: mute, which applies in several places, gets no
    // prefix.
    if (row.applies == IN_WINDOW) first = "window: " + first;
    if (row.applies == IN_TERMINAL) first = "terminal: " + first;
    if (row.applies == IN_HEADLESS) first = "headless: " + first;
    std::string name = row.help_name != nullptr ? row.help_name : std::string("--") + row.name;
    // A flag has no value text to append, and a help_name is already complete.
    if (row.help_name == nullptr && row.kind != OptionKind::FLAG) name += std::string("=") + row.value;
    s += "  " + name;
    size_t at = 2 + name.size();
    for (const char* line = first.c_str(); *line != '\0';) {
      // At least one space must separate name and text. "  --lang=ja|en" ends at 14 and is padded
      // by 4; --frontend with its values ends at 37, so its text starts on a new line. Later lines
      // of help arrive with at equal to COLUMN and so break here too. Past this test at is below
      // COLUMN, so the padding cannot wrap.
      if (at + 1 > COLUMN) {
        s += "\n";
        at = 0;
      }
      s.append(COLUMN - at, ' ');
      const char* end = std::strchr(line, '\n');
      if (end == nullptr) end = line + std::strlen(line);
      s.append(line, end);
      // Steps over the line break, or stops on the terminating null, which ends the loop.
      line = *end == '\n' ? end + 1 : end;
      at = COLUMN;
    }
    s += "\n";
  }
  return s;
}

}  // namespace frontend
