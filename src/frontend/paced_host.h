// Virtual time kept in step with the real clock, for recorded and replayed
// runs: they keep the headless run's time (one tick per rest, and per
// look of a wait for a typed key), and each rest waits until the inner
// host's clock has reached that tick. The inner host does the sleeping
// (PacedTicks): through a steady pace or a typed wait it sleeps long and
// then gives the ticks slept through one a rest, so these rests follow
// without a wake-up each.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/forwarding_host.h"

namespace frontend {

class PacedHost : public ForwardingHost {
 public:
  explicit PacedHost(machine::Host* inner) : ForwardingHost(inner), origin_(inner->elapsed_ticks()) {}
  uint64_t elapsed_ticks() override { return now_; }
  void rest(machine::Machine& m) override { step(m, false); }
  // A prompt's wait is one tick too, as in the headless run.
  void wait_typed(machine::Machine& m) override { step(m, true); }
  bool run_child(machine::Machine& m, const std::string& program) override;
  // The real clock starts again from now (after a replay that took none
  // of the game's time).
  void restart_clock() { origin_ = inner_->elapsed_ticks() - now_; }

 private:
  void step(machine::Machine& m, bool typed);

  uint64_t origin_;
  uint64_t now_ = 0;
};

}  // namespace frontend
