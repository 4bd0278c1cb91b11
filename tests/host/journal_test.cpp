// A journal read back: its whole lines, whether it was cut, where it was
// left; and the state directory it lives in.
#include "host/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Checks how a journal's text is read back and where the journal is kept. The first test gives
// parse_journal whole and broken texts and compares the part kept, the cut flag and the stage,
// which is 1 when no usable one is named. The second points the environment at a scratch
// directory, asks for the default path and looks at the directory made for it.
TEST(Journal, WholeLinesCutAndStage) {
  const std::string head = "# TORVA 1, recorded game; game arguments: none\nseed 3\n";
  const struct {
    const char* name;
    std::string text;
    size_t left_out;  // bytes of a last line cut
    bool cut;
    int stage;
  } cases[] = {
      {"empty", "", 0, false, 1},
      {"a part of a first line", "# TOR", 5, true, 1},
      {"the head", head, 0, false, 1},
      {"cut within a wait", head + "wait 1", 6, true, 1},
      {"a stage argument, no turn yet", head + "args \"/T3\"\n", 0, false, 3},
      {"the last note counts", head + "# stage 1, score 40\nwait 5\n# stage 2, score 0\n", 0, false, 2},
      {"a cut note is not read", head + "# stage 1, score 40\n# stage 3", 9, true, 1},
      {"a stage out of range", head + "# stage 9, score 0\n", 0, false, 1},
  };
  for (const auto& c : cases) {
    const host::JournalText j = host::parse_journal(c.text);
    // What is kept is the text up to its last line break: "wait 1" without one drops 6 bytes.
    EXPECT_EQ(j.kept, c.text.substr(0, c.text.size() - c.left_out)) << c.name;
    EXPECT_EQ(j.cut, c.cut) << c.name;
    EXPECT_EQ(j.stage, c.stage) << c.name;
  }
}

// The old HOME is copied into a string before the loop, since setenv may overwrite what getenv
// pointed to. The process id in the scratch path keeps parallel runs apart.
TEST(Journal, LivesInTheStateDirectoryMadePrivate) {
  const char* old_home = std::getenv("HOME");
  const std::string home = old_home != nullptr ? old_home : "";
  const std::string root = testing::TempDir() + "journal_test_" + std::to_string(getpid());
  std::filesystem::remove_all(root);
  const struct {
    const char* name;
    const char* state;  // XDG_STATE_HOME, or null
    std::string home;
    std::string path;  // empty: none
  } cases[] = {
      {"XDG_STATE_HOME", "/x/state", root + "/h1", ""},  // under root
      {"HOME alone", nullptr, root + "/h2", root + "/h2/.local/state/torva/journal"},
      {"a relative XDG_STATE_HOME is as unset", "rel", root + "/h3", root + "/h3/.local/state/torva/journal"},
      {"no home at all", nullptr, "", ""},
  };
  for (const auto& c : cases) {
    // An absolute state directory is moved under the scratch root, so nothing is made in the real
    // /x; a relative one is passed as it stands.
    std::string state = c.state != nullptr && c.state[0] == '/' ? root + c.state : (c.state ? c.state : "");
    if (c.state != nullptr) setenv("XDG_STATE_HOME", state.c_str(), 1); else unsetenv("XDG_STATE_HOME");
    if (c.home.empty()) unsetenv("HOME"); else setenv("HOME", c.home.c_str(), 1);
    const std::string want = c.state != nullptr && c.state[0] == '/' ? state + "/torva/journal" : c.path;
    std::string why;
    EXPECT_EQ(host::default_journal_path(&why), want) << c.name;
    // With no path to give, the reason must be filled in, and there is no directory to look at.
    if (want.empty()) {
      EXPECT_FALSE(why.empty()) << c.name;
      continue;
    }
    struct stat st;
    ASSERT_EQ(stat(std::filesystem::path(want).parent_path().c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.name;
  }
  unsetenv("XDG_STATE_HOME");
  // The last case leaves HOME unset, so nothing needs undoing if it was unset at the start.
  if (old_home != nullptr) setenv("HOME", home.c_str(), 1);
  std::filesystem::remove_all(root);
}

}  // namespace
