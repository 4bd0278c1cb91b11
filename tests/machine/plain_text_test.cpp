// Pieces of a text as std::getline gives them, which the settings, the
// scripts and the replays' cut-short check rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/plain_text.h"

namespace {

TEST(PlainText, PiecesAsGetlineGivesThem) {
  const struct {
    std::string text;
    char sep;
    std::vector<std::string> pieces;
    bool unended;
  } cases[] = {
      {"", '\n', {}, false},
      {"\n", '\n', {""}, false},
      {"a", '\n', {"a"}, true},
      {"a\n", '\n', {"a"}, false},
      {"a\n\nb", '\n', {"a", "", "b"}, true},
      {"a\r\nb\r\n", '\n', {"a\r", "b\r"}, false},
      {"x,,y,", ',', {"x", "", "y"}, false},
      {",", ',', {""}, false},
      {std::string("n\0l\nz", 5), '\n', {std::string("n\0l", 3), "z"}, true},
  };
  for (const auto& c : cases) {
    bool unended = !c.unended;
    const auto got = machine::pieces_of(c.text, c.sep, &unended);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.pieces) << c.text;
    EXPECT_EQ(unended, c.unended) << c.text;
  }
}

}  // namespace
