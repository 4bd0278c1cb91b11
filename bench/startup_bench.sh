#!/bin/bash
# Start-up: `torva --version` against /bin/true in the same run (hyperfine),
# the resident memory of a headless run, the libraries each front-end
# loads, and the window's first frame under Xvfb (from process start to the
# first frame it presents, TORVA_DEBUG_FRAMES) beside a bare SDL program
# that presents one frame (bench/bare_window.c), started the same way in
# the same run. Minimum / median / maximum.
# Usage: startup_bench.sh TORVA_BINARY [RUNS]
set -u
TORVA=$(realpath "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${2:-15}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
mmm() { sort -g | awk '{ v[NR] = $1 } END { printf "min %s / median %s / max %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

if command -v hyperfine > /dev/null && command -v python3 > /dev/null; then
  hyperfine -N -w 5 -r $((RUNS * 10)) --export-json v.json --style none /bin/true "$TORVA --version" > /dev/null 2>&1
  python3 - <<'PY'
import json, statistics
t, v = [r["times"] for r in json.load(open("v.json"))["results"]]
f = lambda x: "min %.2f / median %.2f / max %.2f ms" % (min(x) * 1e3, statistics.median(x) * 1e3, max(x) * 1e3)
print("/bin/true (yardstick):         %s" % f(t))
print("torva --version:               %s = %.2f x /bin/true (median; aim <= 3 x)" % (f(v), statistics.median(v) / statistics.median(t)))
PY
fi

printf 'until "game start."\nstate s.json\n' > prompt.txt
for ((i = 0; i < RUNS; i++)); do
  /usr/bin/time -f %M -o rss.txt "$TORVA" --frontend=headless --script=prompt.txt > /dev/null 2>&1
  cat rss.txt
done | awk '{ printf "%.2f\n", $1 / 1024 }' > rss.all
echo "headless resident memory at the prompt (MB, peak): $(mmm < rss.all) (aim <= 6 MB)"
libs() { LD_DEBUG=libs "$@" 2>&1 > /dev/null | grep -c 'calling init:'; }
echo "shared libraries loaded: headless $(libs "$TORVA" --frontend=headless --script=prompt.txt)"

if command -v xvfb-run > /dev/null; then
  # shellcheck disable=SC2046
  cc -O2 -o bare_window "$HERE/bare_window.c" $(pkg-config --cflags --libs sdl2) 2> /dev/null || rm -f bare_window
  cat > inside.sh <<'EOS'
for ((i = 0; i < $2; i++)); do
  t0=$(date +%s%3N)
  SDL_AUDIODRIVER=dummy TORVA_DEBUG_FRAMES=1 "$1" --frontend=window --seed=1 --script=prompt.txt > /dev/null 2> start.log
  first=$(grep -m1 '^frame' start.log | sed 's/.*wall=//')
  echo $((first - t0))
  if [ -x ./bare_window ]; then
    t0=$(date +%s%3N)
    echo "bare $(($(./bare_window) - t0))"
  fi
done
echo "libs $(LD_DEBUG=libs SDL_AUDIODRIVER=dummy "$1" --frontend=window --script=prompt.txt 2>&1 > /dev/null | grep -c 'calling init:')"
EOS
  xvfb-run -a -s "-screen 0 1280x1024x24" bash inside.sh "$TORVA" "$RUNS" > first.txt
  echo "shared libraries loaded: window $(grep '^libs' first.txt | cut -d' ' -f2)"
  echo "window's first frame under Xvfb (ms from start): $(grep -v '^libs\|^bare' first.txt | mmm) (aim: median <= 50 ms)"
  grep -q '^bare' first.txt &&
    echo "  bare SDL window, one frame (yardstick):       $(grep '^bare' first.txt | cut -d' ' -f2 | mmm)"
fi
