#include "frontend/signals.h"

#include <csignal>

namespace frontend {

volatile std::sig_atomic_t break_seen = 0;
volatile std::sig_atomic_t hangup_seen = 0;

namespace {
void on_break(int sig) {
  break_seen = 1;
  if (sig == SIGHUP) hangup_seen = 1;
}
}  // namespace

void install_break_handlers() {
  struct sigaction sa = {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void hold_breaks(bool held) {
  // SIGQUIT gets back what it had: the terminal's handler restores the
  // terminal before it ends the program.
  static struct sigaction quit_before;
  struct sigaction sa = {};
  sa.sa_handler = held ? SIG_IGN : on_break;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sa.sa_handler = SIG_IGN;
  if (held) sigaction(SIGQUIT, &sa, &quit_before);
  else sigaction(SIGQUIT, &quit_before, nullptr);
}

}  // namespace frontend
