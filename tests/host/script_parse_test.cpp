// A script line's words and quoted texts: texts are pieces of the line when
// they hold no escape, made apart when they do; either way what a command
// gets is the text as meant, and a line read after another keeps nothing of
// it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/script/script.h"

namespace {

using K = frontend::ScriptCommand;

TEST(ScriptParse, TextsWordsAndEscapes) {
  struct Case {
    const char* line;
    bool ok;
    K::Kind kind;
    const char* text;  // TEXT or FILE, or the error
  };
  const Case cases[] = {
      {"until \"TIME=\"", true, K::UNTIL, "TIME="},
      {"until \"\"", true, K::UNTIL, ""},
      {"type \"a\\\"b\"", true, K::TYPE, "a\"b"},
      {"type \"\\\\\"", true, K::TYPE, "\\"},
      {"type \"x\\\\y\\\"z\"", true, K::TYPE, "x\\y\"z"},
      {"type \"a\\nb\"", true, K::TYPE, "a\\nb"},  // only \" and \\ escape
      {"type \"#not a comment\" # a comment", true, K::TYPE, "#not a comment"},
      {"type \"ends in a backslash\\", false, K::END, "unterminated text"},
      {"type \"open", false, K::END, "unterminated text"},
      {"type \"open\\\"", false, K::END, "unterminated text"},
      {"\tstate\t\tout.json\r", true, K::STATE, "out.json"},
      {"screen a\"b", true, K::SCREEN, "a\"b"},
      {"expect 3 4 \"SCORE\"", true, K::EXPECT, "SCORE"},
      {"until TIME=", false, K::END, "until: a text in double quotes is needed"},
      {"wait 5 6", false, K::END, "wait: too many arguments"},
      {"press NOSUCH", false, K::END, "unknown key: NOSUCH"},
      {"wait x1", false, K::END, "wait: not a tick count: x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    K cmd;
    std::string error;
    ASSERT_EQ(frontend::parse_script_line(c.line, 7, &cmd, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_EQ(error, c.text);
      continue;
    }
    EXPECT_EQ(cmd.kind, c.kind);
    EXPECT_EQ(cmd.line, 7);
    EXPECT_EQ(cmd.text, c.text);
  }
}

TEST(ScriptParse, ArgsEachQuotedAndNothingCarriedToTheNextLine) {
  K cmd;
  std::string error;
  ASSERT_TRUE(frontend::parse_script_line("args \"/T2\" \"a\\\"b\" \"\"", 1, &cmd, &error)) << error;
  EXPECT_EQ(cmd.kind, K::ARGS);
  EXPECT_EQ(cmd.words, (std::vector<std::string>{"/T2", "a\"b", ""}));
  EXPECT_FALSE(frontend::parse_script_line("args \"/T2\" bare", 2, &cmd, &error));
  // A blank or comment line after a line of many words is nothing.
  for (const char* nothing : {"", "   ", "# args \"x\""}) {
    ASSERT_TRUE(frontend::parse_script_line(nothing, 3, &cmd, &error)) << nothing;
    EXPECT_EQ(cmd.line, 0) << nothing;
    EXPECT_TRUE(cmd.words.empty()) << nothing;
  }
  // The texts made for escapes are the next line's own.
  ASSERT_TRUE(frontend::parse_script_line("type \"p\\\\q\"", 4, &cmd, &error));
  ASSERT_TRUE(frontend::parse_script_line("until \"r\\\"s\" 9", 5, &cmd, &error));
  EXPECT_EQ(cmd.text, "r\"s");
  EXPECT_EQ(cmd.n, 9);
  std::vector<uint16_t> want = {'r', '"', 's'};
  EXPECT_EQ(cmd.cells, want);
}

}  // namespace
