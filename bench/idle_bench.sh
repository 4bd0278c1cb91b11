#!/bin/bash
# What the game costs while nobody touches a key, against a yardstick in the
# same run: a bare loop that wakes 100 times a second (poll with 10 ms).
# The window (under Xvfb) at the prompt and in an idle round, the terminal
# (in tmux) likewise. CPU time comes from the scheduler's own count
# (/proc/PID/task/*/schedstat, nanoseconds), over every thread. Each game
# keeps its journal, as every live game does, in a state directory of the
# bench's own (never the person's, nor one that another run of the bench holds).
# An idle game's cost is weighed against its own prompt's in the same run.
# Usage: idle_bench.sh TORVA_BINARY [RUNS] [SECONDS]
set -u
TORVA=$(realpath "$1")
RUNS=${2:-5}
SECS=${3:-4}
for tool in xvfb-run xdotool tmux cc; do
  command -v "$tool" > /dev/null || { echo "idle bench: $tool is missing, skipped"; exit 0; }
done
WORK=$(mktemp -d)
mkdir "$WORK/state"
trap 'tmux -S "$WORK/tmux.sock" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
printf '#include <poll.h>\nint main(void) { for (;;) poll(0, 0, 10); }\n' > "$WORK/yard.c"
cc -O2 -o "$WORK/yard" "$WORK/yard.c" || exit 1

cat > "$WORK/lib.sh" <<'EOS'
# CPU nanoseconds and times run (wake-ups), over every thread.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1; n += $3 } END { print s + 0, n + 0 }'; }
# Waits (3 s at most) until process $1 has run again, looking every 10 ms;
# prints its CPU nanoseconds and times run then, and the time.
after_wake() {
  local c n c0 n0
  read -r c0 n0 <<< "$(cpu_ns "$1")"
  for _ in $(seq 300); do
    read -r c n <<< "$(cpu_ns "$1")"
    [ "$n" != "$n0" ] && break
    sleep 0.01
  done
  echo "$c $n $(date +%s%N)"
}
# % of one core that process $1 uses over $2 seconds or a little more, and
# its wake-ups a second. A game idle wakes about once a second: the span
# runs from just after one wake-up to just after another, so that it holds
# whole wake-ups (a span of 4 s could hold 4 or 5 of them, 25 % apart).
cpu_percent() {
  local a an b bn t0 t1
  read -r a an t0 <<< "$(after_wake "$1")"
  sleep "$2"
  read -r b bn t1 <<< "$(after_wake "$1")"
  awk -v d=$((b - a)) -v n=$((bn - an)) -v w=$((t1 - t0)) 'BEGIN { printf "%.4f %.1f\n", 100 * d / w, n * 1e9 / w }'
}
# Waits until file $1 has not grown for $2 seconds (the screen stands still).
settle() {
  local last=-1 now
  for _ in $(seq 100); do
    now=$(stat -c %s "$1" 2>/dev/null || echo 0)
    [ "$now" = "$last" ] && [ "$now" != 0 ] && return 0
    last=$now; sleep "$2"
  done
}
EOS

# The window: no script (a script keeps the clock ticking), frames logged
# to tell when the screen stands still.
cat > "$WORK/window.sh" <<'EOS'
set -u
source "$1/lib.sh"
export SDL_AUDIODRIVER=dummy
XDG_STATE_HOME="$1/state" TORVA_DEBUG_FRAMES=1 "$2" --frontend=window --seed=1 > /dev/null 2> "$1/frames.log" &
pid=$!
settle "$1/frames.log" 1.5
echo "prompt $(cpu_percent $pid "$3")"
win=$(xdotool search --pid "$pid" --name '^TORVA$' | head -1)
xdotool windowfocus --sync "$win" key Return
sleep 3.5  # the clock's pace is known after two equal gaps
echo "round $(cpu_percent $pid "$3")"
kill $pid; wait $pid 2>/dev/null
EOS

tm() { tmux -S "$WORK/tmux.sock" -f /dev/null "$@"; }
# Waits (30 s at most) until the pane shows text $1.
shows() {
  for _ in $(seq 300); do
    tm capture-pane -p -t t | grep -qF "$1" && return 0
    sleep 0.1
  done
  echo "idle bench: the terminal never showed '$1'" >&2
  return 1
}
terminal_run() {
  source "$WORK/lib.sh"
  tm new-session -d -s t -x 80 -y 25 "XDG_STATE_HOME='$WORK/state' '$TORVA' --frontend=terminal --seed=1 2>/dev/null; exec sleep 600"
  tm pipe-pane -o -t t "cat >> '$WORK/pane.log'"
  local sh_pid pid
  sh_pid=$(tm display -p -t t '#{pane_pid}')
  sleep 0.5
  pid=$(tr -d " " < "/proc/$sh_pid/task/$sh_pid/children")
  # The title's fade changes nothing a terminal shows: the pane stands
  # still for seconds before the board is drawn, so the prompt is told by
  # its text (a key before it would be flushed, and no round begin).
  shows "game start." && settle "$WORK/pane.log" 1.5
  echo "prompt $(cpu_percent "$pid" "$SECS")"
  tm send-keys -t t Enter
  shows "TIME=" && sleep 3.5  # the clock's pace is known after two equal gaps
  echo "round $(cpu_percent "$pid" "$SECS")"
  tm kill-session -t t
  rm -f "$WORK/pane.log"
}

: > "$WORK/figures"
for ((r = 0; r < RUNS; r++)); do
  (source "$WORK/lib.sh"; "$WORK/yard" & p=$!; sleep 0.2; echo "yardstick $(cpu_percent $p "$SECS")"; kill $p) >> "$WORK/figures"
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/window.sh" "$WORK" "$TORVA" "$SECS" | sed 's/^/window_/' >> "$WORK/figures"
  terminal_run | sed 's/^/terminal_/' >> "$WORK/figures"
done
# Each game was left (killed), so its journal is there.
[ -s "$WORK/state/torva/journal" ] || echo "idle bench: the games kept no journal"

stats() {  # name, column (2: % of a core, 3: wake-ups a second)
  grep "^$1 " "$WORK/figures" | awk -v c="${2:-2}" '{ print $c }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%s %s %s\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
read -r ymin ymed ymax <<< "$(stats yardstick)"
printf 'yardstick: a bare 100 Hz poll loop  min %.3f / median %.3f / max %.3f %% of a core (%d runs of %d s)\n' \
  "$ymin" "$ymed" "$ymax" "$RUNS" "$SECS"
# Each run's figure of $1 over its figure of $2 (the same run, minutes apart
# at most): min, median and max of those ratios.
ratios() {
  paste <(grep "^$1 " "$WORK/figures" | awk '{ print $2 }') <(grep "^$2 " "$WORK/figures" | awk '{ print $2 }') |
    awk '{ print $1 / ($2 > 0 ? $2 : 1e-9) }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%s %s %s\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
show() {  # name, label, aim text, the prompt's figures to weigh against (or "")
  local min med max wmin wmed wmax rmin="" rmed="" rmax=""
  read -r min med max <<< "$(stats "$1")"
  read -r wmin wmed wmax <<< "$(stats "$1" 3)"
  [ -n "$min" ] || { echo "$2: no figures"; return; }
  [ -n "${4:-}" ] && read -r rmin rmed rmax <<< "$(ratios "$1" "$4")"
  awk -v l="$2" -v a="$3" -v mn="$min" -v md="$med" -v mx="$max" -v y="$ymed" \
      -v rn="$rmin" -v rd="$rmed" -v rx="$rmax" -v wn="$wmin" -v wd="$wmed" -v wx="$wmax" 'BEGIN {
    printf "%-24s min %.3f / median %.3f / max %.3f %% of a core = %.2f x the yardstick", l, mn, md, mx, md / y
    printf " (median); wake-ups/s min %.1f / median %.1f / max %.1f", wn, wd, wx
    if (rd != "") printf "; each run against its prompt: min %.2f / median %.2f / max %.2f x", rn, rd, rx
    printf "  aim: %s\n", a }'
}
show window_prompt "window at the prompt" "<= 0.2 %"
show window_round "window, idle round" "<= 3 wake-ups/s, <= 2 x the prompt" window_prompt
show terminal_prompt "terminal at the prompt" "(none; blocks as the window)"
show terminal_round "terminal, idle round" "<= 3 wake-ups/s, <= 2 x the prompt" terminal_prompt
