/*
 * Each rest adds one tick and each pump steps the script at the current count, so a script's
 * timing follows the rests, not a clock.
 */
#include "frontend/headless/headless.h"

#include <string>

#include "frontend/child.h"
#include "frontend/signals.h"
#include "machine/plain_text.h"

namespace frontend {

void HeadlessHost::pump(machine::Machine& m) {
  if (take_break()) m.request_close();
  if (script_ != nullptr) script_->step_at(m, now_);
}

void HeadlessHost::rest(machine::Machine& m) {
  (void)m;
  ++now_;
  // Tested after the count: with a limit of 3, the third rest throws.
  if (now_ >= max_ticks_) {
    machine::put_text(stderr, "error: the run reached --max-ticks=" + std::to_string(max_ticks_) + "\n");
    throw machine::ProgramExit{4};
  }
}

bool HeadlessHost::run_child(machine::Machine& m, const std::string& program) {
  (void)m;
  // Blocks until the child is done, yet now_ stands still meanwhile.
  return run_child_program(program, true);
}

}  // namespace frontend

namespace frontend {

std::unique_ptr<machine::Host> make_headless_host(const FrontendOptions& options, ScriptFeed* script, StartError*) {
  return std::make_unique<HeadlessHost>(script, options.max_ticks);
}

}  // namespace frontend
