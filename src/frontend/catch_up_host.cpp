#include "frontend/catch_up_host.h"

#include <iostream>

#include "machine/machine.h"

namespace frontend {

void CatchUpHost::catch_up(machine::Machine& m) {
  feed_->step_at(m, now_);
  if (!done_()) return;
  live_ = true;
  base_ = now_;
  inner_at_ = inner_->elapsed_ticks();
  if (on_live) on_live();
}

// The front-end's first look comes in the pump that went live, so that
// the game goes on at the very tick the journal reached.
void CatchUpHost::pump(machine::Machine& m) {
  if (!live_) catch_up(m);
  if (live_) inner_->pump(m);
}

void CatchUpHost::rest(machine::Machine& m) {
  if (live_) {
    inner_->rest(m);
    return;
  }
  if (++now_ >= max_ticks_) {
    std::cerr << "torva: the journal runs past " << max_ticks_ << " ticks; it is not played on\n";
    throw machine::ProgramExit{3};
  }
}

void CatchUpHost::wait_typed(machine::Machine& m) {
  if (live_) inner_->wait_typed(m);
  else rest(m);
}

void CatchUpHost::show_wipe_step(machine::Machine& m) {
  if (live_) inner_->show_wipe_step(m);
}

}  // namespace frontend
