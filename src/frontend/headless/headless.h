// The headless front-end: nothing is drawn or heard, time is virtual and
// passes only while the program waits, input comes from a script.
//
// Implements: virtual ticks, scripted keys and characters, the run limit,
// child programs (reading /dev/null, so a run never waits on a person).
// Does not: show frames, sound the bell.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/factory.h"
#include "frontend/script_feed.h"
#include "machine/machine.h"

namespace frontend {

class HeadlessHost : public machine::Host {
 public:
  HeadlessHost(ScriptFeed* script, uint64_t max_ticks) : script_(script), max_ticks_(max_ticks) {}
  uint64_t elapsed_ticks() override { return now_; }
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override;
  void bell() override { ++bells; }
  bool run_child(machine::Machine& m, const std::string& program) override;

  uint64_t bells = 0;

 private:
  ScriptFeed* script_;
  uint64_t max_ticks_;
  uint64_t now_ = 0;
};

// The row's factory (frontend.cmake).
HostFactoryFunction make_headless_host;

}  // namespace frontend
