#!/bin/bash
# What the terminal front-end costs while a round runs and nobody touches a
# key: bytes written to the terminal per frame and per second (the clock
# ticking once a second should send only its changed cells), and CPU time
# per second of wall time: the game's process alone, user and system, in
# nanoseconds (/proc/PID/task/*/schedstat; the clock ticks of
# /proc/PID/stat are 10 ms, a round's ten seconds cost about one). Runs the
# game in tmux of 80 x 25 and reads what the pane receives.
# Usage: terminal_bench.sh TORVA_BINARY [SECONDS]
set -u
bin=$(realpath "$1")
secs=${2:-10}
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 1; }

dir=$(mktemp -d)
sock=$dir/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$dir"' EXIT
wait_for() {
  for ((i = 0; i < 200; i++)); do
    tm capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  echo "never showed: $2"; exit 1
}
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
# Sizes of the frames in a log, one a line: each frame is one synchronized
# update.
frame_sizes() {
  LC_ALL=C awk 'BEGIN { RS = "\033\\[\\?2026h" } NR > 1 { print length($0) + 8 }' "$1"
}

cd "$dir" || exit 1
tm new-session -d -s keep \; set -g default-terminal xterm-256color
for mode in truecolor 256; do
  colorterm=$([ $mode = truecolor ] && echo truecolor || echo "")
  log=$dir/$mode.log
  : >"$log"
  # Its journal in a state directory of the bench's own, never the person's.
  mkdir -p "$dir/state-$mode"
  tm new-session -d -s $mode -x 80 -y 25 \
    "XDG_STATE_HOME='$dir/state-$mode' COLORTERM=$colorterm '$bin' --frontend=terminal --seed=1; exec sleep 600"
  tm pipe-pane -o -t $mode "cat >> '$log'"
  wait_for $mode "game start."
  first=$(frame_sizes "$log" | sort -n | tail -1)
  tm send-keys -t $mode x
  wait_for $mode "TIME= 60"
  sleep 3.5  # the clock's pace is known after two equal gaps: the game sleeps through it from then
  sh_pid=$(tm display -p -t $mode '#{pane_pid}')
  pid=$(tr -d " " <"/proc/$sh_pid/task/$sh_pid/children")
  bytes0=$(stat -c %s "$log")
  cpu0=$(cpu_ns "$pid")
  sleep "$secs"
  bytes1=$(stat -c %s "$log")
  cpu1=$(cpu_ns "$pid")
  tail -c +$((bytes0 + 1)) "$log" | head -c $((bytes1 - bytes0)) >"$dir/idle.log"
  frames=$(frame_sizes "$dir/idle.log" | wc -l)
  sizes=$(frame_sizes "$dir/idle.log" | sort -n | uniq -c | awk '{ printf "%s%d x %d B", sep, $1, $2; sep = ", " }')
  awk -v m=$mode -v s="$secs" -v b=$((bytes1 - bytes0)) -v f="$frames" -v c=$((cpu1 - cpu0)) \
      -v first="$first" -v sizes="$sizes" 'BEGIN {
    printf "%-9s  largest frame while drawing the playfield: %d bytes\n", m, first
    printf "%-9s  idle round, %d s: %d frames, %d bytes (%.1f bytes/s, %.1f bytes/frame: %s)\n",
      m, s, f, b, b / s, f ? b / f : 0, sizes
    printf "%-9s  CPU of an idle round: %.4f %% of one core\n", m, 100 * c / 1e9 / s
  }'
  # The cursor moved ten times, a tap at a time (the clock ticks on meanwhile).
  bytes0=$(stat -c %s "$log")
  for ((i = 0; i < 10; i++)); do tm send-keys -t $mode Right; sleep 0.3; done
  sleep 0.3
  bytes1=$(stat -c %s "$log")
  tail -c +$((bytes0 + 1)) "$log" | head -c $((bytes1 - bytes0)) >"$dir/moves.log"
  frames=$(frame_sizes "$dir/moves.log" | wc -l)
  printf "%-9s  ten cursor moves: %d frames, %d bytes (%.1f bytes a move, the clock included)\n" \
    $mode "$frames" $((bytes1 - bytes0)) "$(awk -v b=$((bytes1 - bytes0)) 'BEGIN { print b / 10 }')"
  tm kill-session -t $mode
done
