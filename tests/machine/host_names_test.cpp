// File names as the host's messages show them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "machine/host_names.h"

namespace {

TEST(HostNames, ControlsAreEscaped) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"pic1.mag", "pic1.mag"},
      {"\x1b[2Jwiped", "\\x1b[2Jwiped"},             // C0: ESC
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\nnew", "tab\\x09here\\x0anew"},
      {"del\x7f", "del\\x7f"},
      {"c1\xc2\x9b" "31m", "c1\\xc2\\x9b31m"},        // C1 CSI in UTF-8
      {"\x9b" "31m", "\\x9b31m"},                     // a lone byte that is no UTF-8
      {"\x8a\xa8\x8e\x9a.mag", "\\x8a\\xa8\\x8e\\x9a.mag"},  // Shift-JIS bytes
      {"千春.mag", "千春.mag"},                       // valid UTF-8 stays
      {"\xc0\xaf", "\\xc0\\xaf"},                     // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},            // a surrogate
      {"\xe5\x8d", "\\xe5\\x8d"},                     // cut short
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},   // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(machine::escape_controls(c.name), c.shown) << c.shown;
}

TEST(HostNames, PathsAreAbsoluteAndNormal) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  const struct {
    std::string path, shown;
  } cases[] = {
      {"/a/b/rgb.dat", "/a/b/rgb.dat"},
      {"/a/./b//rgb.dat", "/a/b/rgb.dat"},
      {"/a/b/../b/rgb.dat", "/a/b/rgb.dat"},
      {"/../x", "/x"},
      {"/", "/"},
      {"data/rgb.dat", here + "/data/rgb.dat"},
      {"./data/../data/rgb.dat", here + "/data/rgb.dat"},
      {".", here},
  };
  for (const auto& c : cases) EXPECT_EQ(machine::absolute_path(c.path), c.shown) << c.path;
  EXPECT_EQ(machine::shown_path("/d/./\x1b]0;x\x07"), "/d/\\x1b]0;x\\x07");
}

}  // namespace
