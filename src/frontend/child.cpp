#include "frontend/child.h"

#include <fcntl.h>
#include <spawn.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "frontend/signals.h"

extern char** environ;

namespace frontend {

namespace {

// The terminal whose foreground the game is, or -1.
int foreground_terminal() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
    if (isatty(fd) && tcgetpgrp(fd) == getpgrp()) return fd;
  return -1;
}

// A shell with job control makes itself the terminal's foreground; killed,
// it cannot give that back, and the game, left in the background, would be
// stopped by its next write to the terminal. With SIGTTOU blocked the
// foreground may be taken from the background.
void take_terminal_back(int fd) {
  if (fd < 0 || tcgetpgrp(fd) == getpgrp()) return;
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &ttou, &before);
  tcsetpgrp(fd, getpgrp());
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Until the child has ended, or has been stopped: then it is no longer
// anybody's to continue, and it is hung up on as if its terminal had gone
// (killed if it will not go).
void wait_for_child(pid_t pid) {
  int status = 0;
  pid_t r;
  while ((r = waitpid(pid, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (r != pid || !WIFSTOPPED(status)) return;
  kill(pid, SIGHUP);
  kill(pid, SIGCONT);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

bool run_child_program(const std::string& program, bool detached) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (detached) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The game ignores breaks meanwhile; the child must not inherit that.
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char> path(program.begin(), program.end());
  path.push_back('\0');
  char* argv[] = {path.data(), nullptr};
  hold_breaks(true);
  const int terminal = foreground_terminal();
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, path.data(), &actions, &attr, argv, environ) == 0;
  if (started) wait_for_child(pid);
  take_terminal_back(terminal);
  hold_breaks(false);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

}  // namespace frontend
