# Shared by the terminal's black-box scripts: sourced without arguments (a
# sourced file would take the script's own for them). Fails when tmux or ps
# is missing (naming its package); leaves a scratch $dir, removed on exit,
# and a private tmux server's socket $sock in it, the server and what runs
# in it ended by process id on exit (tests/tools/procs.sh). Gives:
#   tm ARGS...           tmux on that socket
#   tm_start             starts the server: sessions kept, xterm-256color
#   tm_kill              ends the server (a hang-up of every terminal) and
#                        waits until it is gone, so a tm_start after it
#                        cannot reach the dying one
#   fail TEXT            ends the test as failed, with every session's screen
#   wait_for S TEXT [N]  until session S shows TEXT (at most N tenths of a
#                        second, 200 unless told), else fail
#   keys S KEY...        types each key in session S, 0.3 s apart
#   shift_esc S          SHIFT+ESC in session S, as a plain terminal types
#                        it: ESC twice quickly
#   game_pid S           the game's process in S (the child of the pane's shell)
source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
need tmux ps
source "$(dirname "${BASH_SOURCE[0]}")/../tools/procs.sh"

dir=$(mktemp -d)
sock=$dir/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
tm_start() { tm start-server \; set -g exit-empty off \; set -g default-terminal xterm-256color; }
tm_kill() {
  local pid i
  pid=$(tm display -p '#{pid}' 2> /dev/null)
  tm kill-server
  # kill-server returns before the server has let go of its socket.
  for ((i = 0; i < 100; i++)); do procs_alive "$pid" || break; sleep 0.1; done
  rm -f "$sock"
}
cleanup() {
  procs_end_tmux "$sock"
  procs_end
  rm -rf "$dir"
}
trap cleanup EXIT

fail() {
  {
    echo "FAIL: $*"
    for s in $(tm list-sessions -F '#{session_name}' 2>/dev/null); do
      echo "--- $s"; tm capture-pane -p -t "$s"
    done
  } >&2
  exit 1
}
wait_for() {
  local s=$1 text=$2 n=${3:-200} i
  for ((i = 0; i < n; i++)); do
    tm capture-pane -p -t "$s" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  fail "session $s never showed: $text"
}
keys() {
  local s=$1 k; shift
  for k in "$@"; do tm send-keys -t "$s" "$k"; sleep 0.3; done
}
shift_esc() { tm send-keys -t "$1" Escape; sleep 0.1; tm send-keys -t "$1" Escape; }
game_pid() {
  local sh_pid
  sh_pid=$(tm display -p -t "$1" '#{pane_pid}')
  { cat "/proc/$sh_pid/task/$sh_pid/children" 2>/dev/null || ps -o pid= --ppid "$sh_pid"; } | tr -d " "
}
