// The state dump kept from one call to the next: what changed between two
// dumps shows in the second, what changed back gives the first again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/state_json.h"
#include "machine/machine.h"
#include "state/game_state.h"

namespace {

// The dump reads the machine the program installs.
class StateJson : public ::testing::Test {
 protected:
  void SetUp() override { machine::set_the_machine(&m_); }
  void TearDown() override { machine::set_the_machine(nullptr); }
  machine::Machine m_;
};

template <typename T, size_t R, size_t C>
std::string matrix_text(const T (&a)[R][C]) {
  std::string s = "[";
  for (size_t r = 0; r < R; ++r) {
    s += r ? ",[" : "[";
    for (size_t c = 0; c < C; ++c) s += (c ? "," : "") + std::to_string(a[r][c]);
    s += "]";
  }
  return s + "]";
}

TEST_F(StateJson, NumbersOfEveryLength) {
  auto& g = torva::game_state;
  const int16_t kept = g.score;
  for (int v : {0, 9, 10, 99, 100, 999, 1000, 9999, 32767, -1, -10, -999, -1000, -32768}) {
    g.score = static_cast<int16_t>(v);
    EXPECT_NE(frontend::state_json().find(",\"score\":" + std::to_string(v) + ",\"stage\":"), std::string::npos) << v;
  }
  g.score = kept;
}

TEST_F(StateJson, ChangedRowsShowAndChangedBackGiveTheSame) {
  auto& g = torva::game_state;
  auto& m = machine::the_machine();
  const std::string first = frontend::state_json();
  struct Change {
    const char* what;
    void (*flip)();
  };
  const Change changes[] = {
      {"one board cell", [] { torva::game_state.board[3][4] ^= 0x7F; }},
      {"the last board cell", [] { torva::game_state.board[torva::BOARD_ROWS_ALL - 1][torva::BOARD_STRIDE - 1] ^= 0x64; }},
      {"a cleared mark", [] { torva::game_state.cleared_marks[7][0] ^= 12; }},
      {"a palette entry", [] { machine::the_machine().palette[15][2] ^= 10; }},
  };
  for (const Change& c : changes) {
    c.flip();
    const std::string changed = frontend::state_json();
    EXPECT_NE(changed.find("{\"board\":" + matrix_text(g.board) + ",\"cleared_marks\":" + matrix_text(g.cleared_marks) +
                           ","),
              std::string::npos)
        << c.what;
    EXPECT_NE(changed.find(",\"palette\":" + matrix_text(m.palette) + ","), std::string::npos) << c.what;
    c.flip();
    EXPECT_EQ(frontend::state_json(), first) << c.what << " changed back";
  }
}

// The bells' ticks are kept from dump to dump too: each bell shows at the
// next dump, past the ring's 64 as well, and another machine with as many
// bells at other ticks (a core's next game) shows its own.
TEST_F(StateJson, BellTicksFollowEveryBellAndEveryMachine) {
  auto ticks_text = [](const machine::Machine& m) {
    std::string s = ",\"bells\":" + std::to_string(m.bells()) + ",\"bell_ticks\":[";
    const std::vector<uint16_t> ticks = m.bell_ticks();
    for (size_t i = 0; i < ticks.size(); ++i) s += (i ? "," : "") + std::to_string(ticks[i]);
    return s + "]}";
  };
  for (int rung = 0; rung < 70; ++rung) {
    EXPECT_NE(frontend::state_json().find(ticks_text(m_)), std::string::npos) << rung << " bells";
    m_.write_ticks(static_cast<uint16_t>(65000 + rung * 7));
    m_.bell();
  }
  machine::Machine other;
  machine::set_the_machine(&other);
  for (uint64_t i = 0; i < m_.bells(); ++i) {
    other.write_ticks(static_cast<uint16_t>(i));
    other.bell();
  }
  EXPECT_NE(frontend::state_json().find(ticks_text(other)), std::string::npos);
  machine::set_the_machine(&m_);
  EXPECT_NE(frontend::state_json().find(ticks_text(m_)), std::string::npos);
}

}  // namespace
