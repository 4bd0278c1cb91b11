#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace machine {
namespace {

// A tap that notes what it is offered and takes what it is told to.
class NotingTap : public InputTap {
 public:
  NotingTap(std::string name, bool script_too, bool takes, std::vector<std::string>* log)
      : name_(std::move(name)), script_too_(script_too), takes_(takes), log_(log) {}
  bool wants_script_input() const override { return script_too_; }
  bool key(Machine&, int code, bool down) override { return note((down ? "down " : "up ") + std::to_string(code)); }
  bool typed(Machine&, uint8_t c) override { return note("typed " + std::to_string(c)); }
  bool release_all(Machine&) override { return note("all up"); }
  bool after_pump(Machine&) override {
    log_->push_back(name_ + ": pump");
    return lets_close;
  }
  bool lets_close = true;

 private:
  bool note(const std::string& what) {
    log_->push_back(name_ + ": " + what);
    return takes_;
  }
  std::string name_;
  bool script_too_, takes_;
  std::vector<std::string>* log_;
};

// Taps see input in their order, and the first that takes it keeps it from
// the rest and from the machine; a script's input passes those that do not
// want it (a replay's guard) to those that do (a recorder).
TEST(InputTaps, EachInTurnTheFirstThatTakesKeepsIt) {
  struct Case {
    const char* what;
    bool guard_takes;
    bool script;
    std::vector<std::string> log;
    bool held;
  };
  const Case cases[] = {
      {"the person's key, kept by the guard", true, false, {"guard: down 5"}, false},
      {"the person's key, let through by the guard", false, false, {"guard: down 5", "recorder: down 5"}, false},
      {"a script's key passes the guard", true, true, {"recorder: down 5"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    NotingTap guard("guard", false, c.guard_takes, &log);
    NotingTap recorder("recorder", true, true, &log);
    Machine m;
    m.input_taps = {&guard, &recorder};
    m.script_input = c.script;
    m.key_down(5);
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_EQ(m.key_held(5), c.held) << c.what;
  }
}

// With no tap that takes it, input reaches the machine.
TEST(InputTaps, UntakenInputReachesTheMachine) {
  std::vector<std::string> log;
  NotingTap a("a", true, false, &log), b("b", true, false, &log);
  Machine m;
  m.input_taps = {&a, &b};
  m.key_down(5);
  m.type_char('x');
  EXPECT_TRUE(m.key_held(5));
  ASSERT_EQ(m.typed.size(), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"a: down 5", "b: down 5", "a: typed 120", "b: typed 120"}));
}

// Every tap sees every pump, and any one of them keeps a close waiting.
TEST(InputTaps, EverySeesThePumpAnyKeepsACloseWaiting) {
  for (int holding = -1; holding < 2; ++holding) {
    std::vector<std::string> log;
    NotingTap a("a", true, true, &log), b("b", true, true, &log);
    a.lets_close = holding != 0;
    b.lets_close = holding != 1;
    Machine m;
    m.input_taps = {&a, &b};
    m.request_close();
    bool closed = false;
    try {
      m.sync();
    } catch (const ProgramExit& e) {
      closed = e.status == 0;
    }
    EXPECT_EQ(closed, holding == -1) << "tap " << holding << " holds the close";
    EXPECT_EQ(log, (std::vector<std::string>{"a: pump", "b: pump"})) << "tap " << holding << " holds the close";
  }
}

// A host that counts its pumps and says they are quiet (in the pump, or
// in the rest, as a host's own pump called within its rest would).
class QuietHost : public Host {
 public:
  uint64_t elapsed_ticks() override { return ticks; }
  void pump(Machine& m) override {
    ++pumps;
    if (quiet_in_pump) m.pumps_quiet();
  }
  void rest(Machine& m) override {
    ++ticks;
    if (quiet_in_rest) m.pumps_quiet();
  }
  uint64_t ticks = 0;
  int pumps = 0;
  bool quiet_in_pump = true, quiet_in_rest = false;
};

// A pump that says it is quiet leaves the pumps of the reads after it out,
// taps and all, until time passes, input comes, the screen changes or a
// close is asked; the taps see the pump that said it, and a rest's own
// quiet pump ends with the rest.
TEST(InputTaps, AQuietPumpIsLeftOutUntilTimeInputADrawOrACloseComes) {
  struct Case {
    const char* what;
    void (*between)(Machine&);
    int pumps;  // in it and at the read after it (0: still quiet)
  } const cases[] = {
      {"nothing", [](Machine&) {}, 0},
      // The same group read again rests: pumped after the rest, and then
      // at the next read as the host is no longer quiet.
      {"a rest", [](Machine& m) { m.read_key_group(6); }, 2},
      {"a key", [](Machine& m) { m.key_down(5); }, 1},
      {"a key let go", [](Machine& m) { m.key_up(5); }, 1},
      {"every key let go", [](Machine& m) { m.release_all_keys(); }, 1},
      {"a typed character", [](Machine& m) { m.type_char('x'); }, 1},
      {"a draw", [](Machine& m) { m.touch(); }, 1},
      {"a close asked", [](Machine& m) { m.request_close(); }, 1},
      {"the bell", [](Machine& m) { m.bell(); }, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    NotingTap tap("tap", true, false, &log);
    QuietHost host;
    Machine m(&host);
    m.input_taps = {&tap};
    m.on_close = [] {};
    m.read_key_group(3);
    ASSERT_EQ(host.pumps, 1) << c.what;
    ASSERT_EQ(log, std::vector<std::string>{"tap: pump"}) << c.what;
    m.read_key_group(6);
    EXPECT_EQ(host.pumps, 1) << c.what << ": a read after the quiet pump pumps";
    host.quiet_in_pump = false;  // the next pump takes something
    c.between(m);
    try {
      m.read_key_group(7);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(host.pumps - 1, c.pumps) << c.what;
    EXPECT_EQ(std::count(log.begin(), log.end(), "tap: pump"), host.pumps) << c.what << ": the tap sees each pump";
  }

  // Said in a rest: the reads after that rest still pump, each tick's
  // first read included.
  QuietHost host;
  host.quiet_in_pump = false;
  host.quiet_in_rest = true;
  Machine m(&host);
  for (int i = 0; i < 4; ++i) m.read_key_group(3);
  EXPECT_EQ(host.ticks, 3u);
  EXPECT_EQ(host.pumps, 7);  // a pump before each read, and one after each rest
}

}  // namespace
}  // namespace machine
