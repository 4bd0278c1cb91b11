# Sourced by test scripts: what a test starts, it ends by its process id
# and waits for, also when it fails. On exit (the trap set here; a script
# with a trap of its own calls procs_end in it) this shell's background
# jobs and the processes given to procs_add are ended.
procs_pids=()
procs_add() { procs_pids+=("$@"); }

# True while process $1 runs (a zombie has ended).
procs_alive() {
  [[ $1 =~ ^[0-9]+$ ]] && [ -d "/proc/$1" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2> /dev/null
}

# Ends the processes given: SIGTERM, up to 5 s to go, then SIGKILL; waits
# for those that are this shell's children.
procs_stop() {
  local p i left
  for p in "$@"; do kill -TERM "$p" 2> /dev/null; done
  for ((i = 0; i < 50; i++)); do
    left=
    for p in "$@"; do procs_alive "$p" && { left=1; break; }; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  for p in "$@"; do
    procs_alive "$p" && kill -KILL "$p" 2> /dev/null
    wait "$p" 2> /dev/null
  done
  return 0
}

# The processes of the tmux server on socket $1: each pane's program and
# its children, then the server itself.
procs_tmux() {
  local pids p
  pids=$(tmux -S "$1" list-panes -a -F '#{pane_pid}' 2> /dev/null)
  for p in $pids; do pids+=" $(cat "/proc/$p/task/$p/children" 2> /dev/null)"; done
  echo "$pids $(tmux -S "$1" display -p '#{pid}' 2> /dev/null)"
}
procs_end_tmux() { procs_stop $(procs_tmux "$1"); }

# Starts Xvfb with screen $2 (e.g. 1280x1024x24) on a display number it
# picks itself, so copies of the suite running at once never meet, with a
# cookie of its own in directory $1; exports DISPLAY and XAUTHORITY.
procs_xvfb() {
  local dir=$1 cookie n i
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  # The server takes every cookie in the file whatever its display number.
  : > "$dir/xauth"
  xauth -q -f "$dir/xauth" add :0 . "$cookie" || return 1
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp -auth "$dir/xauth" 3> "$dir/display" > "$dir/xvfb.log" 2>&1 &
  procs_add $!
  for ((i = 0; i < 100; i++)); do
    n=$(cat "$dir/display")
    [ -n "$n" ] && break
    procs_alive "${procs_pids[-1]}" || break
    sleep 0.1
  done
  [ -n "$n" ] || { echo "FAIL: Xvfb did not start: $(cat "$dir/xvfb.log")" >&2; return 1; }
  xauth -q -f "$dir/xauth" add ":$n" . "$cookie" || return 1
  export DISPLAY=":$n" XAUTHORITY="$dir/xauth"
}

# Everything still running that this shell started, last started first.
procs_end() {
  local all=($(jobs -p) "${procs_pids[@]}") i
  for ((i = ${#all[@]} - 1; i >= 0; i--)); do procs_stop "${all[i]}"; done
  procs_pids=()
}
trap procs_end EXIT
