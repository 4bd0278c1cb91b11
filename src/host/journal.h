// The journal: a live game's recording kept as it is played, so that a game
// ended by anything but its own ways out (a closed window, a hang-up, a
// crash) can be resumed where it was left. The reading and checking here
// know nothing of where the text is stored; the native host keeps it in a
// file of the state directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/forwarding_host.h"
#include "host/script/script.h"

namespace host {

// $XDG_STATE_HOME/torva/journal (~/.local/state/torva/journal), its
// directory made (0700) when missing; empty with *why set when there is
// no home to keep it in.
std::string default_journal_path(std::string* why);

// A journal's text as read back. Strangers' files: bounded as scripts are.
struct JournalText {
  std::string kept;  // its whole lines
  bool cut = false;  // a part of a last line was left out
  int stage = 1;     // where it was left, by its last note
};

// Splits text into its whole lines and what they say of the game.
JournalText parse_journal(const std::string& text);

// Whether a journal is one this version can resume: its head names
// version, its lines are only those a recorder writes (no files written,
// nothing waited for on the screen), it is no longer than a game can be, and checks_hold (its replay, whose score checks all
// hold) says yes. False with *why one short reason.
bool journal_resumable(const JournalText& journal, const char* version,
                       const std::function<bool(const std::string&)>& checks_hold, std::string* why);

// The longest game a journal may hold, in ticks (eight hours of play): a
// replay of more is no game of ours, and would hold up the start.
inline constexpr uint64_t MAX_JOURNAL_TICKS = 100ull * 60 * 60 * 8;

// Renames the file aside (FILE.refused, FILE.refused.2, ...), never over
// another; the new name, or empty when it could not be moved.
std::string set_journal_aside(const std::string& path);

// Takes the lock of the journal at path (path.lock, held until the process
// ends); false when another process holds it. A lock that cannot be made
// (no such directory) is no reason to stop: true.
bool lock_journal(const std::string& path);

// The start-up line for a game left at path, or empty when none is there.
std::string left_game_line(const std::string& path);

// While the journal replays, the game runs at full speed on virtual time
// with nothing drawn or heard; once it is done, the front-end takes over at
// the same tick, and on_live is told that tick (the recorder goes on from
// there).
class ResumingHost : public frontend::ForwardingHost {
 public:
  ResumingHost(machine::Host* live, frontend::ScriptRunner* journal,
               std::function<void(machine::Machine&, uint64_t)> on_live)
      : ForwardingHost(live), journal_(journal), on_live_(std::move(on_live)) {}
  uint64_t elapsed_ticks() override { return live_ ? inner_->elapsed_ticks() + offset_ : now_; }
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override;
  void wait_typed(machine::Machine& m) override;
  void show_wipe_step(machine::Machine& m) override;
  void bell() override;
  bool run_child(machine::Machine& m, const std::string& program) override;
  bool live() const { return live_; }

 private:
  frontend::ScriptRunner* journal_;
  std::function<void(machine::Machine&, uint64_t)> on_live_;
  bool live_ = false;
  uint64_t now_ = 0;
  uint64_t offset_ = 0;  // the live host's clock to the game's (modulo 2^64)
};

}  // namespace host
