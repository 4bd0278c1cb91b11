// Input given at the reads of the clock and keys, as a script gives it:
// what a front-end is handed for a --script or --replay run (the host's
// script runner, src/host/script/script.h, is one).
#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace frontend {

class ScriptFeed {
 public:
  virtual ~ScriptFeed() = default;
  // Carries out every command that is due at the machine's time.
  void step(machine::Machine& m) { step_at(m, m.elapsed_ticks()); }
  // The same where the caller is the host and knows the time.
  virtual void step_at(machine::Machine& m, uint64_t now) = 0;
};

}  // namespace frontend
