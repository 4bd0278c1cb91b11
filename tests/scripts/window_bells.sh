#!/bin/bash
# The round's clock bells in the real window under Xvfb, heard through SDL's
# disk audio while the window sleeps through the idle round: each bell rings
# in the tick the headless run gives it, at that tick's moment and not after
# a sleep, and the last five are heard as tones a game second apart.
# Usage: window_bells.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb here)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" python3

# The headless run's bells of the same round: the gaps between the last six.
cat > "$WORK/ref.txt" <<EOF
until "game start."
press RETURN
until "TIME= 60"
wait 6200
state $WORK/ref.json
EOF
"$TORVA" --frontend=headless --seed=3 --script="$WORK/ref.txt" > /dev/null 2>&1 || { echo "FAIL: headless run"; exit 1; }

cat > "$WORK/inside.sh" <<'EOF'
set -u
source "$TEST_PROCS"
WORK=$1
TORVA=$2
fail() { echo "FAIL: $*"; grep -v '^frame' "$WORK/err.txt" 2> /dev/null | head -20; exit 1; }
cd "$WORK" || exit 1
# No script: a scripted window never sleeps long. Each buffer of 512
# samples (10.7 ms) is written at least 10 ms after the last, so the
# file's tones stand about as far apart as they were heard (less on a busy
# machine). The device is let go after two seconds without a bell, and the
# file is written anew when it opens again: it keeps the last five.
TORVA_DEBUG_FRAMES=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/audio.raw" SDL_DISKAUDIODELAY=10 \
  "$TORVA" --frontend=window --scale=1 --seed=3 > "$WORK/out.txt" 2> "$WORK/err.txt" < /dev/null &
pid=$!
win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
[ -n "$win" ] || fail "no TORVA window"
# The prompt stands still: no frame for a second.
last=-1
for _ in $(seq 30); do
  sleep 1
  n=$(grep -c '^frame' "$WORK/err.txt")
  [ "$n" = "$last" ] && break
  last=$n
done
# A key starts the game, which rings as it starts; a key the opening took
# is pressed again.
start=$(grep -c '^bell' "$WORK/err.txt")
for _ in $(seq 10); do
  xdotool windowfocus --sync "$win" key x
  for _ in $(seq 30); do
    [ "$(grep -c '^bell' "$WORK/err.txt")" -gt "$start" ] && break 2
    sleep 0.1
  done
done
[ "$(grep -c '^bell' "$WORK/err.txt")" -gt "$start" ] || fail "a key at the prompt did not start the game"
sleep 1
before=$(grep -c '^bell' "$WORK/err.txt")
# Six bells in the round, the last at one second left; then the device's
# last tone is written out.
for _ in $(seq 750); do
  [ "$(grep -c '^bell' "$WORK/err.txt")" -ge $((before + 6)) ] && break
  sleep 0.1
done
sleep 1
procs_stop "$pid"
[ "$(grep -c '^bell' "$WORK/err.txt")" -ge $((before + 6)) ] || fail "the round's clock did not ring six bells"
grep '^bell' "$WORK/err.txt" | tail -n +$((before + 1)) | head -6 > "$WORK/bells.txt"
python3 - "$WORK" <<'PY' || exit 1
import json, re, struct, sys
work = sys.argv[1]
ref = json.load(open(f"{work}/ref.json"))["bell_ticks"][-6:]
rung = [tuple(map(int, re.match(r"bell tick=(\d+) t=(\d+)", l).groups())) for l in open(f"{work}/bells.txt")]
problems = []
gaps = [b - a for a, b in zip(ref, ref[1:])]
got = [b[0] - a[0] for a, b in zip(rung, rung[1:])]
if got != gaps:
    problems.append(f"ticks between the bells {got}, the headless run's {gaps}")
# Rung in its own tick, at its moment: a bell held through a sleep of the
# idle round comes up to a second late, one of a sleep half a second long
# half a second; a busy machine's scheduling has made one 300 ms late.
# (The game's ticks never run ahead.)
for tick, ms in rung:
    if not 0 <= ms - tick * 10 <= 400:
        problems.append(f"the bell of tick {tick} rang at {ms} ms, {ms - tick * 10} ms from its tick")
# The last five, as the device played them: tones onsets after silence.
raw = open(f"{work}/audio.raw", "rb").read()
samples = struct.unpack(f"<{len(raw) // 2}h", raw[: len(raw) // 2 * 2])
onsets, quiet = [], 10**9
for i, s in enumerate(samples):
    if abs(s) > 1000:
        if quiet > 480:  # 10 ms of silence before it
            onsets.append(i)
        quiet = 0
    else:
        quiet += 1
if len(onsets) != 5:
    problems.append(f"{len(onsets)} tones in the last opening of the device, not the last five bells")
else:
    for (a, b), (ra, rb) in zip(zip(onsets, onsets[1:]), zip(rung[1:], rung[2:])):
        heard_ms = (b - a) / 512 * 10  # buffers, 10 ms each
        rang_ms = rb[1] - ra[1]
        if not 0.5 * rang_ms <= heard_ms <= 1.1 * rang_ms:
            problems.append(f"tones heard {heard_ms:.0f} ms apart for bells rung {rang_ms} ms apart")
for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
PY
echo "ok"
EOF

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA"
