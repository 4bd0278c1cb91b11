#include <gtest/gtest.h>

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

}  // namespace
}  // namespace machine
