// Virtual time kept in step with the real clock, for recorded and replayed
// runs: they keep the headless run's time (one tick per rest), and each
// rest sleeps until the real clock has reached that tick.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/forwarding_host.h"

namespace frontend {

class PacedHost : public ForwardingHost {
 public:
  explicit PacedHost(machine::Host* inner) : ForwardingHost(inner), origin_(inner->elapsed_ticks()) {}
  uint64_t elapsed_ticks() override { return now_; }
  void rest(machine::Machine& m) override;
  // A prompt's wait is one tick too, as in the headless run.
  void wait_typed(machine::Machine& m) override;
  bool run_child(machine::Machine& m, const std::string& program) override;
  // The real clock starts again from now (after a replay that took none
  // of the game's time).
  void restart_clock() { origin_ = inner_->elapsed_ticks() - now_; }

 private:
  uint64_t origin_;
  uint64_t now_ = 0;
};

}  // namespace frontend
