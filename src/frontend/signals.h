// The host's break (Ctrl+C, SIGINT, SIGTERM, SIGHUP) is the STOP key: it ends
// the game through quit_game at the next read of the clock or keys, never
// half-way.
#pragma once

#include <csignal>

namespace frontend {

void install_break_handlers();
// Set by the handlers; read at every read of the clock or keys.
extern volatile std::sig_atomic_t break_seen;
// Set once SIGHUP came: the terminal is going, whether or not it is gone yet.
extern volatile std::sig_atomic_t hangup_seen;
// A break came since the last call.
inline bool take_break() {
  if (break_seen == 0) return false;
  break_seen = 0;
  return true;
}
// Signals are ignored while a child program has the terminal.
void hold_breaks(bool held);

}  // namespace frontend
