/*
 * Waits with ppoll, which swaps the signal mask and starts waiting as one atomic step.
 */
#include "frontend/sleep_on.h"

#include <poll.h>
#include <pthread.h>

#include <csignal>
#include <ctime>

namespace frontend {

short sleep_on(int fd, int timeout_ms, const std::function<bool()>& pending) {
  sigset_t held, before;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  short revents = 0;
  if (!pending()) {
    struct pollfd p = {fd, POLLIN, 0};
    const struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1'000'000L};
    // A timeout gives 0 and an interrupting signal -1, so both leave revents at 0.
    if (ppoll(&p, 1, &limit, &before) > 0) revents = p.revents;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return revents;
}

}  // namespace frontend
