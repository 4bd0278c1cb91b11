#include "frontend/paced_host.h"

#include "machine/machine.h"

namespace frontend {

namespace {
// Lag behind the real clock that is made up by not sleeping; more (a
// debugger, a stopped process) is let go.
constexpr uint64_t MAX_CATCH_UP_TICKS = 5;
}  // namespace

void PacedHost::step(machine::Machine& m, bool typed) {
  ++now_;
  uint64_t real = inner_->elapsed_ticks();
  if (real > origin_ + now_ + MAX_CATCH_UP_TICKS) origin_ = real - now_ - MAX_CATCH_UP_TICKS;
  // The inner clock may stand still (a terminal too small): its input is
  // still taken meanwhile, so a resize, a break or a hang-up is seen, and a
  // close ends the wait.
  while (inner_->elapsed_ticks() < origin_ + now_ && !m.close_requested()) {
    if (typed) inner_->rest_for_typed(m);
    else inner_->rest(m);
    if (inner_->elapsed_ticks() < origin_ + now_) inner_->pump(m);
  }
}

bool PacedHost::run_child(machine::Machine& m, const std::string& program) {
  bool ran = inner_->run_child(m, program);
  // The time the program ran is not the game's.
  origin_ = inner_->elapsed_ticks() - now_;
  return ran;
}

}  // namespace frontend
