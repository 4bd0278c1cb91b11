#!/bin/bash
# What the game costs while nobody touches a key, against a yardstick in the
# same run: a bare loop that wakes 100 times a second (poll with 10 ms).
# The window (under Xvfb) at the prompt and in an idle round, the terminal
# (in tmux) likewise, the two side by side. CPU time is the game's process
# alone (user and system, not tmux's nor the X server's), from the
# scheduler's own count (/proc/PID/task/*/schedstat, nanoseconds), over
# every thread. Each game keeps its journal, as every live game does, in a
# state directory of the bench's own (never the person's, nor one that
# another run of the bench holds). An idle game's cost is weighed against
# its own prompt's in the same run, both as the mean over the span and as
# its median second: a wake-up that a busy neighbour left cold can cost
# ten times another, and one such in a span moves the mean by half.
# Usage: idle_bench.sh TORVA_BINARY [RUNS] [SECONDS]
set -u
TORVA=$(realpath "$1")
RUNS=${2:-7}
SECS=${3:-8}
for tool in xvfb-run xdotool tmux cc; do
  command -v "$tool" > /dev/null || { echo "idle bench: $tool is missing, skipped"; exit 0; }
done
WORK=$(mktemp -d)
mkdir "$WORK/state-window" "$WORK/state-terminal"
trap 'for s in tmux floor; do tmux -S "$WORK/$s.sock" kill-server 2>/dev/null; done; rm -rf "$WORK"' EXIT
printf '#include <poll.h>\nint main(void) { for (;;) poll(0, 0, 10); }\n' > "$WORK/yard.c"
cc -O2 -o "$WORK/yard" "$WORK/yard.c" || exit 1
# What an idle round cannot cost less than in a terminal: a bare program
# that wakes once a second and writes the round's frame of a second, the
# clock's digit in a synchronized update (24 bytes), to tmux.
cat > "$WORK/floor.c" <<'EOS'
#include <poll.h>
#include <unistd.h>
int main(void) {
  char frame[] = "\33[?2026h\33[8;68H0\33[?2026l";
  for (int i = 0;; i = (i + 1) % 10) {
    struct pollfd p = {0, POLLIN, 0};
    poll(&p, 1, 1000);
    frame[15] = (char)('0' + i);
    if (write(1, frame, sizeof frame - 1) < 0) return 1;
  }
}
EOS
cc -O2 -o "$WORK/floor" "$WORK/floor.c" || exit 1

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
# The same for a game idle, second by second: from midway between two of
# its wake-ups, a look each second on the clock, so that each second holds
# one wake-up (the round's second is 1.01 s: 101 ticks). Prints the % of a
# core over the whole span, the wake-ups a second, and the median second's
# % of a core.
idle_percent() {
  local c n t c0 n0 t0 k left looks=""
  after_wake "$1" > /dev/null
  sleep 0.5
  read -r c0 n0 <<< "$(cpu_ns "$1")"
  t0=$(date +%s%N)
  for ((k = 1; k <= $2; k++)); do
    left=$((t0 + k * 1000000000 - $(date +%s%N)))
    ((left > 0)) && sleep "$(awk -v l="$left" 'BEGIN { printf "%.3f", l / 1e9 }')"
    read -r c n <<< "$(cpu_ns "$1")"
    t=$(date +%s%N)
    looks+="$c $n $t"$'\n'
  done
  printf '%s' "$looks" | awk -v c0="$c0" -v n0="$n0" -v t0="$t0" '
    { d[NR] = ($1 - pc) / ($3 - pt); if (NR == 1) d[1] = ($1 - c0) / ($3 - t0); pc = $1; pt = $3; c = $1; n = $2; t = $3 }
    END {
      for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++) if (d[j] < d[i]) { x = d[i]; d[i] = d[j]; d[j] = x }
      m = NR % 2 ? d[(NR + 1) / 2] : (d[NR / 2] + d[NR / 2 + 1]) / 2
      printf "%.4f %.1f %.4f\n", 100 * (c - c0) / (t - t0), (n - n0) * 1e9 / (t - t0), 100 * m }'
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
XDG_STATE_HOME="$1/state-window" TORVA_DEBUG_FRAMES=1 "$2" --frontend=window --seed=1 > /dev/null 2> "$1/frames.log" &
pid=$!
settle "$1/frames.log" 1.5
echo "prompt $(idle_percent $pid "$3")"
win=$(xdotool search --pid "$pid" --name '^TORVA$' | head -1)
xdotool windowfocus --sync "$win" key Return
sleep 3.5  # the clock's pace is known after two equal gaps
echo "round $(idle_percent $pid "$3")"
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
# Starts command $3 in a pane of 80 x 25 of a tmux of its own (socket $1,
# session $2), what the pane receives piped to file $4, and prints the
# process the pane's shell runs.
in_tmux() {
  local t=(tmux -S "$1" -f /dev/null) sh_pid
  "${t[@]}" new-session -d -s "$2" -x 80 -y 25 "$3; exec sleep 600"
  "${t[@]}" pipe-pane -o -t "$2" "cat >> '$4'"
  sh_pid=$("${t[@]}" display -p -t "$2" '#{pane_pid}')
  sleep 0.5
  tr -d " " < "/proc/$sh_pid/task/$sh_pid/children"
}
terminal_run() {
  source "$WORK/lib.sh"
  local pid
  pid=$(in_tmux "$WORK/tmux.sock" t \
    "XDG_STATE_HOME='$WORK/state-terminal' '$TORVA' --frontend=terminal --seed=1 2>/dev/null" "$WORK/pane.log")
  # The title's fade changes nothing a terminal shows: the pane stands
  # still for seconds before the board is drawn, so the prompt is told by
  # its text (a key before it would be flushed, and no round begin).
  shows "game start." && settle "$WORK/pane.log" 1.5
  echo "prompt $(idle_percent "$pid" "$SECS")"
  tm send-keys -t t Enter
  shows "TIME=" && sleep 3.5  # the clock's pace is known after two equal gaps
  echo "round $(idle_percent "$pid" "$SECS")"
  tm kill-session -t t
  rm -f "$WORK/pane.log"
}
floor_run() {
  source "$WORK/lib.sh"
  local pid
  pid=$(in_tmux "$WORK/floor.sock" f "'$WORK/floor'" /dev/null)
  sleep 2
  echo "floor $(idle_percent "$pid" "$SECS")"
  tmux -S "$WORK/floor.sock" kill-server
}

: > "$WORK/figures"
for ((r = 0; r < RUNS; r++)); do
  (source "$WORK/lib.sh"; "$WORK/yard" & p=$!; sleep 0.2; echo "yardstick $(cpu_percent $p "$SECS")"; kill $p) >> "$WORK/figures"
  # The window and the terminal side by side: the same minute's load.
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/window.sh" "$WORK" "$TORVA" "$SECS" | sed 's/^/window_/' > "$WORK/window.run" &
  floor_run > "$WORK/floor.run" &
  terminal_run | sed 's/^/terminal_/' > "$WORK/terminal.run"
  wait
  cat "$WORK/window.run" "$WORK/terminal.run" "$WORK/floor.run" >> "$WORK/figures"
done
# Each game was left (killed), so its journal is there.
for f in window terminal; do
  [ -s "$WORK/state-$f/torva/journal" ] || echo "idle bench: the $f's games kept no journal"
done

stats() {  # name, column (2: % of a core, 3: wake-ups a second, 4: the median second's %)
  grep "^$1 " "$WORK/figures" | awk -v c="${2:-2}" '{ print $c }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%s %s %s\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
read -r ymin ymed ymax <<< "$(stats yardstick)"
printf 'yardstick: a bare 100 Hz poll loop  min %.3f / median %.3f / max %.3f %% of a core (%d runs of %d s)\n' \
  "$ymin" "$ymed" "$ymax" "$RUNS" "$SECS"
# Each run's figure of $1 over its figure of $2 (the same run, a minute
# apart at most), of column $3: min, median and max of those ratios.
ratios() {
  paste <(grep "^$1 " "$WORK/figures" | awk -v c="$3" '{ print $c }') \
    <(grep "^$2 " "$WORK/figures" | awk -v c="$3" '{ print $c }') |
    awk '{ print $1 / ($2 > 0 ? $2 : 1e-9) }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%s %s %s\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
show() {  # name, label, aim text, the prompt's figures to weigh against (or "")
  local min med max wmin wmed wmax rmin="" rmed="" rmax="" smin="" smed="" smax=""
  read -r min med max <<< "$(stats "$1")"
  read -r wmin wmed wmax <<< "$(stats "$1" 3)"
  [ -n "$min" ] || { echo "$2: no figures"; return; }
  if [ -n "${4:-}" ]; then
    read -r rmin rmed rmax <<< "$(ratios "$1" "$4" 2)"
    read -r smin smed smax <<< "$(ratios "$1" "$4" 4)"
  fi
  awk -v l="$2" -v a="$3" -v mn="$min" -v md="$med" -v mx="$max" -v y="$ymed" \
      -v rn="$rmin" -v rd="$rmed" -v rx="$rmax" -v wn="$wmin" -v wd="$wmed" -v wx="$wmax" \
      -v sn="$smin" -v sd="$smed" -v sx="$smax" 'BEGIN {
    printf "%-24s min %.3f / median %.3f / max %.3f %% of a core = %.2f x the yardstick", l, mn, md, mx, md / y
    printf " (median); wake-ups/s min %.1f / median %.1f / max %.1f", wn, wd, wx
    if (rd != "") printf "; each run against its prompt: min %.2f / median %.2f / max %.2f x", rn, rd, rx
    if (sd != "") printf ", its median second against the prompt'"'"'s: min %.2f / median %.2f / max %.2f x", sn, sd, sx
    printf "  aim: %s\n", a }'
}
show window_prompt "window at the prompt" "<= 0.2 %"
show window_round "window, idle round" "<= 3 wake-ups/s, <= 2 x the prompt" window_prompt
show terminal_prompt "terminal at the prompt" "(none; blocks as the window)"
show terminal_round "terminal, idle round" "<= 3 wake-ups/s, <= 2 x the prompt" terminal_prompt
show floor "bare program, its frame" "(the floor: a wake-up and a write a second)"
read -r rmin rmed rmax <<< "$(ratios terminal_round floor 2)"
read -r smin smed smax <<< "$(ratios terminal_round floor 4)"
[ -n "$rmed" ] && printf '%-24s against the bare program writing its frame, each run: min %.2f / median %.2f / max %.2f x, the median seconds: min %.2f / median %.2f / max %.2f x\n' \
  "terminal, idle round" "$rmin" "$rmed" "$rmax" "$smin" "$smed" "$smax"
