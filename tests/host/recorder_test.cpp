// The recorder notes what the host gave the game so that its replay gives
// the same: a key's character is the one the host typed, which the
// keyboard's layout may make another than the PC-98 key's own, or none.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/headless/headless.h"
#include "host/script/replay.h"
#include "host/script/script.h"
#include "machine/keys.h"
#include "machine/machine.h"

namespace {

struct Input {
  const char* key;  // down, or null
  std::string chars;
};

struct Case {
  const char* what;
  std::vector<Input> input;  // in one tick
  std::string lines;         // the recording's, after its head
  std::string typed;         // what the game got, and gets again on replay
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the game got: the characters typed and the keys held.
std::string got(machine::Machine& m) {
  std::string t(m.typed.begin(), m.typed.end());
  m.typed.clear();
  for (const char* k : {"2", "X", "@", "RETURN", "SHIFT"})
    if (m.key_held(machine::key::from_name(k))) t += std::string(" +") + k;
  return t;
}

TEST(Recorder, AHoldTypesOnlyWhatTheHostTyped) {
  const std::vector<Case> cases = {
      {"a key and its own character", {{"X", "x"}}, "hold X\n", "x +X"},
      {"Shift+2 typing \"@\" on the layout", {{"2", "@"}}, "hold 2 silent\ntype \"@\"\n", "@ +2"},
      {"a key that typed nothing", {{"2", ""}}, "hold 2 silent\n", " +2"},
      {"the PC-98's own @ key", {{"@", "@"}}, "hold @\n", "@ +@"},
      {"two keys, each its character", {{"X", "x"}, {"2", "2"}}, "hold X\nhold 2\n", "x2 +2 +X"},
      {"a character apart from any key", {{nullptr, "x"}}, "type \"x\"\n", "x"},
  };
  const std::string dir = ::testing::TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/recorder_test.txt";
    std::string error;
    std::string recording, live;
    {
      frontend::HeadlessHost host(nullptr, 1000);
      machine::Machine m(&host);
      auto rec = frontend::Recorder::open(path, &error);
      ASSERT_TRUE(rec) << error;
      m.input_taps.push_back(rec.get());
      rec->start(1, {}, "test");
      for (const Input& in : c.input) {
        if (in.key != nullptr) m.key_down(machine::key::from_name(in.key));
        for (char ch : in.chars) m.type_char(static_cast<uint8_t>(ch));
      }
      m.sync();
      live = got(m);
      m.input_taps.clear();
      ASSERT_EQ(rec->error(), "");
      recording = read_file(path);
    }
    const std::string head = "seed 1\n";
    ASSERT_NE(recording.find(head), std::string::npos) << recording;
    EXPECT_EQ(recording.substr(recording.find(head) + head.size()), c.lines);
    EXPECT_EQ(live, c.typed);
    // Replayed, the game gets the same.
    frontend::ScriptRunner script;
    ASSERT_TRUE(script.load_text(recording, "recording", &error)) << error;
    script.close_at_end = false;
    frontend::HeadlessHost host(&script, 1000);
    machine::Machine m(&host);
    m.sync();
    EXPECT_EQ(got(m), c.typed);
  }
}

}  // namespace
