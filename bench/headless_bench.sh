#!/bin/bash
# How fast scripted headless runs go, as game time (ticks of 10 ms) over
# wall time; hyperfine times each run, minimum / median / maximum:
# - a failing `until` against a `wait` of the same 10000 ticks (the screen
#   is searched only after it changed, so the two cost alike);
# - a 60-second round waited through with `until`;
# - a whole game of four stages played by tests/tools/bot.py, which asks for
#   the state after every step: its commands are recorded once, then run as
#   a script (the same run: virtual time passes only as the game waits).
# Each figure is given for the whole process and past its start-up (a run
# that ends at its first read of the clock, timed alongside).
# Usage: headless_bench.sh TORVA_BINARY [RUNS]
set -u
TORVA=$(realpath "$1")
RUNS=${2:-30}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in hyperfine python3; do
  command -v "$tool" > /dev/null || { echo "headless bench: $tool is missing, skipped"; exit 0; }
done
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1

printf 'wait 0\n' > none.txt
printf 'wait 10000\n' > wait.txt
printf 'until "never there" 10000\n' > until.txt
printf 'until "game start."\npress RETURN\nuntil "TIME= 60"\nuntil "TIME=  0" 7000\nstate round.json\n' > round.txt
printf '#!/bin/bash\nexec "%s" "$@" < <(exec tee "%s/game.txt")\n' "$TORVA" "$WORK" > recorder
chmod +x recorder
python3 "$HERE/../tests/tools/bot.py" "$WORK/recorder" --seed=1 > bot.log 2>&1 || { echo "headless bench: the bot failed"; cat bot.log; exit 1; }
"$TORVA" --frontend=headless --seed=3 --script=round.txt > /dev/null 2>&1
round_ticks=$(grep -o '"tick_count":[0-9]*' round.json | cut -d: -f2)
# The game's length in ticks: the least --max-ticks it finishes within.
lo=1 hi=4000000
while ((lo < hi)); do
  mid=$(((lo + hi) / 2))
  if "$TORVA" --frontend=headless --seed=1 --max-ticks=$mid --script=game.txt > /dev/null 2>&1; then hi=$mid; else lo=$((mid + 1)); fi
done
game_ticks=$lo

run="$TORVA --frontend=headless"
hyperfine -N -i -w 3 -r "$RUNS" --export-json times.json --style none \
  "$run --script=none.txt" "$run --script=wait.txt" "$run --script=until.txt" \
  "$run --seed=3 --script=round.txt" "$run --seed=1 --script=game.txt" > /dev/null 2>&1 || { echo "hyperfine failed"; exit 1; }

python3 - "$round_ticks" "$game_ticks" "$(grep -c '^state' game.txt)" "$(wc -l < game.txt)" <<'PY'
import json, statistics, sys
round_ticks, game_ticks, states, commands = map(int, sys.argv[1:5])
runs = [r["times"] for r in json.load(open("times.json"))["results"]]
start, wait, until, rnd, game = runs
def mmm(v): return min(v), statistics.median(v), max(v)
def ms(v): a, b, c = mmm(v); return "min %.2f / median %.2f / max %.2f ms" % (a * 1e3, b * 1e3, c * 1e3)
s = statistics.median(start)
print("start-up (a run ending at its first clock read): %s" % ms(start))
print("wait 10000 (yardstick):        %s" % ms(wait))
print("failing until 10000:           %s = %.2f x the wait (median); past start-up %.2f x (aim: about 1 x)" % (
    ms(until), statistics.median(until) / statistics.median(wait),
    (statistics.median(until) - s) / max(statistics.median(wait) - s, 1e-9)))
def speed(name, ticks, v, aim, extra=""):
    game_s = ticks / 100
    a, b, c = mmm(v)
    print("%s %d ticks (%.1f s of game time)%s in %s" % (name, ticks, game_s, extra, ms(v)))
    print("  = min %.0f / median %.0f / max %.0f x real time; past start-up, median %.0f x (aim >= %d x)" % (
        game_s / c, game_s / b, game_s / a, game_s / max(b - s, 1e-9), aim))
speed("60-second round with until:   ", round_ticks, rnd, 15000)
speed("whole game, state every step: ", game_ticks, game, 6000, ", %d commands, %d state dumps," % (commands, states))
PY
