// The host's own options, as the command line gives them.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

// Runs command lines through the host's option parser and checks what it stores, what it hands on
// to the game and the exact words of its errors. Each test goes through parse, which puts a
// program name in front, as a real argv has, and points into its own copy of the strings, so the
// parser gets writable text that lasts for the call. The later tests hold the usage text, the man
// page and the bash completion against the same option table, so a new row has to be added to all
// of them.
bool parse(std::vector<std::string> args, frontend::HostOptions* out, std::string* error) {
  std::vector<char*> argv;
  std::string prog = "torva";
  argv.push_back(prog.data());
  for (auto& a : args) argv.push_back(a.data());
  return frontend::parse_host_options(static_cast<int>(argv.size()), argv.data(), out, error);
}

// Host options are taken out and the rest keeps its order: /T4 --seed=7 /CG leaves /T4 /CG for the
// game. A single dash followed by something other than a known short name, as in -t4, is passed
// on, while an unknown double dash is an error.
TEST(HostOptions, Cases) {
  const struct {
    std::vector<std::string> args;
    bool ok, help;
    std::vector<std::string> game_args;  // after argv[0]
    const char* error;
  } cases[] = {
      {{"-h"}, true, true, {}, ""},
      {{"--help"}, true, true, {}, ""},
      {{"--seed=7", "/T4"}, true, false, {"/T4"}, ""},
      {{"/T4", "--seed=7", "/CG"}, true, false, {"/T4", "/CG"}, ""},
      {{"-t4"}, true, false, {"-t4"}, ""},  // a game argument, as before
      {{"--frobnicate"}, false, false, {}, "unknown option: --frobnicate (try --help)"},
      {{"--help=yes"}, false, false, {}, "unknown option: --help=yes (try --help)"},
      {{"--seed=x"}, false, false, {}, "--seed takes a number 0..4294967295: --seed=x"},
  };
  for (const auto& c : cases) {
    frontend::HostOptions o;
    std::string error;
    const std::string name = c.args[0];
    EXPECT_EQ(parse(c.args, &o, &error), c.ok) << name;
    EXPECT_EQ(error, c.error) << name;
    // After a failed parse only the result and the message are checked; the options are not looked
    // at.
    if (!c.ok) continue;
    EXPECT_EQ(o.help, c.help) << name;
    // The first entry of game_args is the program name, so it must be there even when no game
    // argument was given; begin() + 1 steps over it.
    EXPECT_EQ(std::vector<std::string>(o.game_args.begin() + 1, o.game_args.end()), c.game_args) << name;
  }
}

// These phrases are matched literally, so rewording the help text means changing them here too.
TEST(HostOptions, HelpSaysWhereGameOptionsStand) {
  const std::string help = frontend::usage_text();
  EXPECT_NE(help.find("--seed=7 /T4 works"), std::string::npos) << help;
  EXPECT_NE(help.find("only the first game argument counts"), std::string::npos) << help;
  EXPECT_NE(help.find("-h, --help"), std::string::npos) << help;
}

// Each kind of row at the edges of what it takes, with the command line's
// messages word for word.
TEST(HostOptions, EveryKindAtItsEdges) {
  // The number limits are tried on both sides: 4294967295 is the largest 32-bit unsigned value and
  // 9223372036854775807 the largest signed 64-bit one, and one more is refused in each case. For
  // --pictures an empty name is reported before the count: a,,b,c,d,e,f,g has eight parts, yet the
  // message is about the empty one.
  const struct {
    const char* arg;
    const char* error;  // "": taken
  } cases[] = {
      {"--frontend=headless", ""},
      {"--frontend=", "--frontend takes window, terminal or headless: --frontend="},
      {"--frontend=Window", "--frontend takes window, terminal or headless: --frontend=Window"},
      {"--frontend", "--frontend takes window, terminal or headless: --frontend"},
      {"--aspect=4:3", ""},
      {"--aspect=4:3=", "--aspect takes square or 4:3: --aspect=4:3="},
      {"--lang=en", ""},
      {"--lang=fr", "--lang takes ja or en: --lang=fr"},
      {"--seed=0", ""},
      {"--seed=4294967295", ""},
      {"--seed=4294967296", "--seed takes a number 0..4294967295: --seed=4294967296"},
      {"--seed=-1", "--seed takes a number 0..4294967295: --seed=-1"},
      {"--max-ticks=0", "--max-ticks takes a positive number: --max-ticks=0"},
      {"--max-ticks=9223372036854775807", ""},
      {"--max-ticks=9223372036854775808", "--max-ticks takes a positive number: --max-ticks=9223372036854775808"},
      {"--scale=0", "--scale takes a whole number 1..16: --scale=0"},
      {"--scale=16", ""},
      {"--scale=17", "--scale takes a whole number 1..16: --scale=17"},
      {"--volume=0", ""},
      {"--volume=101", "--volume takes a number 0..100: --volume=101"},
      {"--volume= 1", "--volume takes a number 0..100: --volume= 1"},
      {"--data=", "--data needs a directory: --data="},
      {"--script", "--script needs a file, or - for standard input: --script"},
      {"--script=-", ""},
      {"--record=", "--record needs a file: --record="},
      {"--replay=r.txt", ""},
      {"--journal=j.txt", ""},
      {"--journal=", "--journal needs a file: --journal="},
      {"--resume", ""},
      {"--resume=j.txt", ""},
      {"--resume=", "--resume=FILE needs a file: --resume="},
      {"--pictures=1,2,3,4,5,6", ""},
      {"--pictures=1,2,3,4,5,6,7", "--pictures takes six images at most: --pictures=1,2,3,4,5,6,7"},
      {"--pictures=a,,b,c,d,e,f,g", "--pictures has an empty image name: --pictures=a,,b,c,d,e,f,g"},
      {"--pictures=a,", "--pictures has an empty image name: --pictures=a,"},
      {"--pictures", "--pictures needs images, separated by commas: --pictures"},
      {"--marks", ""},
      {"--marks=", "unknown option: --marks= (try --help)"},
      {"--write-settings=1", "unknown option: --write-settings=1 (try --help)"},
      {"--Marks", "unknown option: --Marks (try --help)"},
      {"--", "unknown option: -- (try --help)"},
      {"---marks", "unknown option: ---marks (try --help)"},
  };
  for (const auto& c : cases) {
    frontend::HostOptions o;
    std::string error;
    // A row with an empty message must parse, and one with a message must fail, so the table needs
    // no separate result column.
    EXPECT_EQ(parse({c.arg}, &o, &error), c.error[0] == '\0') << c.arg;
    EXPECT_EQ(error, c.error) << c.arg;
  }
  // Now the stored values, not just acceptance. The same options object goes through the parses
  // that follow.
  frontend::HostOptions o;
  std::string error;
  ASSERT_TRUE(parse({"--aspect=4:3", "--seed=9", "--scale=3", "--max-ticks=5", "--pictures=a.png,b.jpg", "--marks"},
                    &o, &error))
      << error;
  EXPECT_TRUE(o.aspect_4_3);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_EQ(o.scale, 3);
  EXPECT_EQ(o.max_ticks, 5u);
  EXPECT_EQ(o.pictures, (std::vector<std::string>{"a.png", "b.jpg"}));
  EXPECT_TRUE(o.marks);
  // The last one given counts.
  ASSERT_TRUE(parse({"--aspect=4:3", "--aspect=square"}, &o, &error));
  EXPECT_FALSE(o.aspect_4_3);
  // Alone, the default journal; with a value, that file.
  const struct {
    std::vector<std::string> args;
    // Three states are told apart: no value when the option was not given, an empty string for a
    // bare --resume, and otherwise the file name.
    std::optional<std::string> resume;
  } resumes[] = {{{}, std::nullopt}, {{"--resume"}, ""}, {{"--resume=g.txt"}, "g.txt"}, {{"--resume=g", "--resume"}, ""}};
  for (const auto& r : resumes) {
    ASSERT_TRUE(parse(r.args, &o, &error)) << error;
    // The last row gives --resume=g and then --resume; the bare one wins and the name g does not
    // linger.
    EXPECT_EQ(o.resume, r.resume) << r.args.size();
  }
}

// --help's host options: a name in two spaces, its lines from column 18 on,
// beside it or, for a longer name, below it; no line past 79 columns.
TEST(HostOptions, HelpLinesStandInTheirColumns) {
  const std::string help = frontend::usage_text();
  // 14 is the length of the heading with its line break. The rest of the text is read to its end,
  // so the host options must be the last section, and a blank line there would fail the column
  // check.
  std::istringstream in(help.substr(help.find("Host options:\n") + 14));
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_LE(line.size(), 79u) << line;
    if (line.rfind("  -", 0) == 0) {
      // The search starts past the two-space indent. The single space in "-h, --help" is no gap,
      // and a name with no gap has its text on the next line.
      const size_t gap = line.find("  ", 2);  // between the name and its first line
      if (gap != std::string::npos) {
        EXPECT_EQ(line.find_first_not_of(' ', gap), 18u) << line;
      }
    } else {
      EXPECT_EQ(line.find_first_not_of(' '), 18u) << line;
    }
  }
  // Keeps the test from passing on an empty or nearly empty section.
  EXPECT_GE(lines, 20);
}

// Gives an empty string when the file cannot be opened, which the callers must check for.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The man page and the bash completion know every row, and the values of
// each choice; --help names every row.
TEST(HostOptions, ManPageCompletionAndHelpNameEveryRow) {
  const std::string man = file_text(TORVA_SOURCE_DIR "/dist/man/torva.6");
  const std::string completion = file_text(TORVA_SOURCE_DIR "/dist/completion/torva");
  const std::string help = frontend::usage_text();
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(completion.empty());
  for (const frontend::HostOption& row : frontend::host_option_table()) {
    const std::string name = std::string("--") + row.name;
    const bool flag = row.kind == frontend::OptionKind::FLAG;
    std::string roff;
    // The man page's source writes each hyphen as \-, so --max-ticks is looked for as
    // \-\-max\-ticks.
    for (char c : name) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // A tag of the man page's, a word the completion offers after "-".
    EXPECT_NE(man.find(roff + (flag ? "\n" : "=")), std::string::npos) << name;
    bool offered = false;
    // A flag must be followed by a space, a line end or a quote, so that a longer option starting
    // with the same letters does not count as a match. Options with a value are offered with their
    // equals sign.
    for (const char* end : {" ", "\n", "'"}) offered |= completion.find(name + (flag ? end : "=")) != std::string::npos;
    EXPECT_TRUE(offered) << name;
    EXPECT_NE(help.find(flag ? name : name + "="), std::string::npos) << name;
    if (row.short_name != 0) {
      EXPECT_NE(man.find(std::string("\\-") + row.short_name), std::string::npos) << name;
      EXPECT_NE(help.find(std::string("-") + row.short_name + ","), std::string::npos) << name;
    }
    if (row.kind != frontend::OptionKind::CHOICE) continue;
    // The same choices in two spellings: "square 4:3" for the completion's word list, "square |
    // 4:3" for the man page's braces.
    std::string words, braces;
    for (const std::string& v : frontend::option_choices(row)) {
      words += (words.empty() ? "" : " ") + v;
      braces += (braces.empty() ? "" : " | ") + v;
    }
    EXPECT_NE(man.find(roff + "= { " + braces + " }"), std::string::npos) << name;
    // The line break and the indent are part of the match, so reindenting the completion script
    // breaks this check.
    EXPECT_NE(completion.find(name + ")\n            COMPREPLY=($(compgen -W '" + words + "'"), std::string::npos)
        << name;
  }
}

}  // namespace
