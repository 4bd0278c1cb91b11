// A game resumed from its journal: the journal is played at full speed,
// nothing drawn or heard and the person's input left waiting, then the
// front-end's own time and input take over from the tick it reached.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/forwarding_host.h"
#include "frontend/script_feed.h"

namespace frontend {

class CatchUpHost : public ForwardingHost {
 public:
  // done: the feed has given all it holds. max_ticks bounds the catching
  // up, as a journal is a file from anyone.
  CatchUpHost(machine::Host* inner, ScriptFeed* feed, std::function<bool()> done, uint64_t max_ticks)
      : ForwardingHost(inner), feed_(feed), done_(std::move(done)), max_ticks_(max_ticks) {}
  // Called once, as the game goes live.
  std::function<void()> on_live;

  uint64_t elapsed_ticks() override { return live_ ? base_ + (inner_->elapsed_ticks() - inner_at_) : now_; }
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override;
  void wait_typed(machine::Machine& m) override;
  void show_wipe_step(machine::Machine& m) override;
  void bell() override {
    if (live_) inner_->bell();
  }
  bool live() const { return live_; }

 private:
  void catch_up(machine::Machine& m);

  ScriptFeed* feed_;
  std::function<bool()> done_;
  uint64_t max_ticks_;
  bool live_ = false;
  uint64_t now_ = 0;
  uint64_t base_ = 0;      // the tick the game went live at
  uint64_t inner_at_ = 0;  // the front-end's clock then
};

}  // namespace frontend
