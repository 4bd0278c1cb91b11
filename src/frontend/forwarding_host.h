// A host that hands every call to another: the base of hosts that change
// one thing about a front-end (its clock, say) and keep the rest.
#pragma once

#include <cstdint>
#include <string>

#include "machine/host.h"

namespace frontend {

class ForwardingHost : public machine::Host {
 public:
  explicit ForwardingHost(machine::Host* inner) : inner_(inner) {}
  uint64_t elapsed_ticks() override { return inner_->elapsed_ticks(); }
  void pump(machine::Machine& m) override { inner_->pump(m); }
  void rest(machine::Machine& m) override { inner_->rest(m); }
  void wait_typed(machine::Machine& m) override { inner_->wait_typed(m); }
  void rest_for_typed(machine::Machine& m) override { inner_->rest_for_typed(m); }
  void show_wipe_step(machine::Machine& m) override { inner_->show_wipe_step(m); }
  void bell() override { inner_->bell(); }
  bool run_child(machine::Machine& m, const std::string& program) override { return inner_->run_child(m, program); }
  void hold_fatal_message(machine::Machine& m) override { inner_->hold_fatal_message(m); }

 protected:
  machine::Host* inner_;
};

}  // namespace frontend
