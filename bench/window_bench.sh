#!/bin/bash
# Figures of the window front-end under Xvfb: start-up to the first frame,
# CPU while a round stands idle and at the prompt, resident memory, and the
# time from a key event to the frame that shows its effect.
# Usage: window_bench.sh [TORVA_BINARY]   (default build/torva)
set -u
TORVA=$(realpath "${1:-build/torva}")
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || { echo "window bench: $tool is missing, skipped"; exit 0; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# shellcheck disable=SC2046
cc -O2 -o "$WORK/bare_window" "$(dirname "$0")/bare_window.c" $(pkg-config --cflags --libs sdl2) 2> /dev/null ||
  rm -f "$WORK/bare_window"

cat > "$WORK/inside.sh" <<'EOF'
set -u
WORK=$1
TORVA=$2
HZ=$(getconf CLK_TCK)
wait_for() { for _ in $(seq 400); do [ -s "$1" ] && return 0; sleep 0.05; done; return 1; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# CPU per wall second of process $1 over $2 seconds, as a percentage of one core.
cpu_percent() {
  local a b t0 t1
  a=$(cpu_ticks "$1"); t0=$(date +%s%N)
  sleep "$2"
  b=$(cpu_ticks "$1"); t1=$(date +%s%N)
  awk -v d=$((b - a)) -v hz="$HZ" -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * d / hz / (ns / 1e9) }'
}
export SDL_AUDIODRIVER=dummy

# --- start-up: process start to the first frame on the screen
printf 'until "game start."\nend\n' > "$WORK/quick.txt"
starts=""
for _ in 1 2 3 4 5; do
  t0=$(date +%s%3N)
  TORVA_DEBUG_FRAMES=1 "$TORVA" --seed=1 --script="$WORK/quick.txt" > /dev/null 2> "$WORK/start.log"
  first=$(grep -m1 '^frame' "$WORK/start.log" | sed 's/.*wall=//')
  starts="$starts $((first - t0))"
done
echo "start-up to first frame (ms, 5 runs):$starts"

# --- a round standing idle, the prompt, memory, key latency
cat > "$WORK/round.txt" <<EOS
until "game start."
screen $WORK/prompt.txt
wait 600
press SPACE
until "TIME= 59"
screen $WORK/round-started.txt
wait 4000
EOS
TORVA_DEBUG_KEYS=1 TORVA_DEBUG_FRAMES=1 "$TORVA" --seed=1 --script="$WORK/round.txt" > /dev/null 2> "$WORK/round.log" &
pid=$!
wait_for "$WORK/prompt.txt" || { echo "window bench: no prompt"; kill "$pid"; exit 1; }
sleep 0.5
echo "CPU at the pre-game prompt (% of one core): $(cpu_percent "$pid" 4)"
wait_for "$WORK/round-started.txt" || { echo "window bench: no round"; kill "$pid"; exit 1; }
sleep 0.5
echo "CPU while a round stands idle (% of one core): $(cpu_percent "$pid" 8)"
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
echo "resident memory (MB): $(awk -v k="$rss" 'BEGIN {printf "%.1f", k / 1024}'), peak $(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' /proc/$pid/status)"
# Where it is: the program's own files (code, read-only data, its tables),
# the heap and other anonymous memory, the libraries, shared memory (the
# window's surface).
awk -v prog="$(basename "$TORVA")" '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = $6; kind = "libraries"
    if (name == "" || name ~ /^\[/) kind = "anonymous"
    else if (name ~ ("/" prog "$") || name ~ /torva-window\.so$/) kind = "program and module"
    else if (name ~ /^\/SYSV/) kind = "shared memory"
  }
  /^Rss:/ { kb[kind] += $2 }
  END { printf "  of which (MB): program and module %.1f, anonymous %.1f, libraries %.1f, shared memory %.1f\n",
        kb["program and module"] / 1024, kb["anonymous"] / 1024, kb["libraries"] / 1024, kb["shared memory"] / 1024 }' \
  "/proc/$pid/smaps"

win=$(xdotool search --pid "$pid" --name '^TORVA$' | head -1)
# The yardstick: a bare SDL program showing a picture of its own in a
# window of the same size, measured the same way in the same run.
if [ -x "$WORK/bare_window" ]; then
  size=$(xdotool getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*$')
  for _ in 1 2 3 4 5; do "$WORK/bare_window" --rss "${size%x*}" "${size#*x}"; done | sort -n > "$WORK/bare.kb"
  awk -v k="$rss" '{ v[NR] = $1 } END {
    printf "  bare SDL program, %s window, one frame (yardstick, MB): min %.1f / median %.1f / max %.1f\n", size, v[1] / 1024, v[3] / 1024, v[5] / 1024
    printf "  the window: %.2f x the yardstick (median; aim <= 1.2 x)\n", k / v[3] }' size="$size" "$WORK/bare.kb"
fi
# Ten arrows in the round of process $1, then it is ended; $2 names the run.
key_latency() {
  local pid=$1 win
  win=$(xdotool search --pid "$pid" --name '^TORVA$' | head -1)
  xdotool windowfocus --sync "$win"
  for i in $(seq 10); do
    if [ $((i % 2)) = 1 ]; then k=Right; else k=Left; fi
    xdotool keydown $k; sleep 0.1; xdotool keyup $k; sleep 0.2
  done
  sleep 0.2
  kill "$pid"; wait "$pid" 2> /dev/null
  # For each arrow going down: the first frame shown at or after it.
  awk -v run="$2" '
    BEGIN { n = 0; m = 0; done = 0 }
    /^key 3[BC]h down/ { sub(/.*t=/, ""); pending[n++] = $0 + 0 }
    /^frame/ { t = $3; sub(/t=/, "", t); t += 0
               for (i = done; i < n; i++) if (pending[i] <= t) { lat[m++] = t - pending[i]; done = i + 1 } }
    END {
      if (m == 0) { print "key to frame" run ": no samples"; exit }
      for (i = 0; i < m; i++) for (j = i + 1; j < m; j++) if (lat[j] < lat[i]) { x = lat[i]; lat[i] = lat[j]; lat[j] = x }
      printf "key event to the frame showing it%s (ms, %d presses): median %d, worst %d\n", run, m, lat[int(m / 2)], lat[m - 1]
    }' "$WORK/round.log"
}
key_latency "$pid" ""
grep -m1 '^window:' "$WORK/round.log"

# The same with a journal kept, as a live game keeps one: paced time, keys
# taken at the next tick.
rm -f "$WORK/prompt.txt" "$WORK/round-started.txt"
TORVA_DEBUG_KEYS=1 TORVA_DEBUG_FRAMES=1 "$TORVA" --seed=1 --script="$WORK/round.txt" --journal="$WORK/journal" \
  > /dev/null 2> "$WORK/round.log" &
pid=$!
wait_for "$WORK/round-started.txt" || { echo "window bench: no round with a journal"; kill "$pid"; exit 1; }
sleep 0.5
key_latency "$pid" " with a journal"
EOF

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/inside.sh" "$WORK" "$TORVA"
