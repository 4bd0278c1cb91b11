#!/bin/bash
# The libretro core, driven by our own C front-end (tests/libretro): its
# frame after N frames is the headless shot at the same tick, byte for
# byte; a state saved and loaded goes on as the game did and as the
# headless replay of the state's recording; the bell sounds in the frames
# its ticks fall in; a recording and a pack play as content; reset,
# unloading, the options, the quit; strangers' states are refused and the
# game goes on; random play with saves and loads never faults.
set -u
torva=$(realpath "$1")
build=$(dirname "$torva")
core=$build/torva_libretro.so
driver=$build/tests/retro_driver
[ -f "$core" ] && [ -x "$driver" ] || { echo "no libretro core in $build"; exit 77; }
source "$(dirname "$0")/../support/check.sh"
need convert python3

# What the front-end and the core say on standard error is kept: a
# sanitizer's report there (the tree built with them) fails the test.
drive() { "$driver" "$core" "$@" 2>> drive_err.txt; }
# The headless run of script $1; $2... the PNG shots it takes, made raw RGB.
headless() {
  local script=$1
  shift
  "$torva" --frontend=headless --script="$script" "${HEADLESS_ARGS[@]}" > /dev/null 2>&1
  for png; do convert "$png" -depth 8 rgb:"${png%.png}.rgb"; done
}
HEADLESS_ARGS=()
same() { cmp -s "$2" "$3" && check "$1" same same || check "$1" same "differs ($(cmp "$2" "$3" 2>&1 | head -1))"; }

# ---- frames are the headless shots at the frames' ticks (100 a second of 60 frames)
# seed frames core-options...
while read -r seed frames opts; do
  [ -z "$seed" ] && continue
  ticks=$((frames * 100 / 60))
  args=()
  { echo "seed $seed"
    for o in $opts; do
      case $o in
        torva_lang=en) echo "lang en" ;;
        torva_start=*) echo "args \"${o#torva_start=}\"" ;;
      esac
      args+=(--option "$o")
    done
    echo "wait $ticks"
    echo "shot h.png"
  } > shot.txt
  headless shot.txt h.png
  drive --option torva_seed="$seed" ${args[@]+"${args[@]}"} frames "$frames" dump c.rgb > /dev/null
  same "seed $seed, $frames frames ($ticks ticks) $opts: the headless shot" h.rgb c.rgb
done <<'CASES'
7 1
7 61
7 300
7 300 torva_lang=en
42 150 torva_start=/T
42 200 torva_start=/CG
3 1000
CASES

# ---- a state saved mid-round and loaded: the same frames as the game went on
play=(frames 300 pad 9 1 frames 3 pad 9 0 frames 100 pad 7 1 frames 20 pad 7 0 pad 8 1 frames 2 pad 8 0 frames 50)
drive --option torva_seed=7 "${play[@]}" save 0 write-state 0 state.bin dump s0.rgb frames 200 dump a.rgb \
  load 0 frames 200 dump b.rgb > out.txt
check "save and load: status" 0 $?
same "a loaded state goes on as the game did" a.rgb b.rgb
# The state is a recording: its headless replay to the state's tick shows
# the frame the core showed there.
python3 - <<'PY'
data = open("state.bin", "rb").read().rstrip(b"\0").decode()
head, body = data.split("\n", 1)
tick = int(head.split()[2])
waited = sum(int(l.split()[1]) for l in body.split("\n") if l.startswith("wait "))
open("replay.txt", "w").write(body + "wait %d\nshot r0.png\nwait 333\nshot r1.png\n" % (tick - waited))
PY
headless replay.txt r0.png r1.png
same "the state's recording replayed headlessly: the frame saved" s0.rgb r0.rgb
same "... and 200 frames on" a.rgb r1.rgb
# Loaded into a new game of another seed, it is still its own game.
drive --option torva_seed=99 frames 30 load-bytes state.bin frames 200 dump d.rgb > out.txt
check "a state loaded into another game" "load-bytes state.bin: loaded" "$(grep load-bytes out.txt)"
same "... goes on as its own game did" a.rgb d.rgb

# ---- the keyboard plays as the pad does: RETURN starts, the arrows move, SPACE picks
# (in the pad's order: it reads A before the d-pad)
drive --option torva_seed=7 frames 300 key down 13 13 frames 3 key up 13 0 frames 100 key down 275 0 frames 20 \
  key down 32 32 key up 275 0 frames 2 key up 32 0 frames 50 save 0 write-state 0 keys.bin frames 200 dump k.rgb \
  > /dev/null
check "keys recorded as the pad's were" "$(tail -n +2 state.bin | tr -d '\0')" "$(tail -n +2 keys.bin | tr -d '\0')"
same "... and the same game" a.rgb k.rgb

# Keys the state's game held and the front-end does not hold now go up when
# it is loaded; those held now stay down.
drive --option torva_seed=7 frames 300 key down 276 0 key down 32 32 frames 5 save 0 key up 276 0 frames 5 load 0 \
  frames 1 save 1 write-state 1 held.bin > /dev/null
check "after a load, the key no longer held goes up, the one held stays" "release LEFT" \
  "$(tr -d '\0' < held.bin | awk '/^wait/ { last = ""; next } /^(hold|release)/ { last = last (last ? " " : "") $0 } END { print last }')"

# ---- the bell: each beep sounds from the frame its tick falls in, queued
drive --option torva_seed=3 sounds frames 300 pad 9 1 frames 3 pad 9 0 frames 1900 save 0 write-state 0 bells.bin \
  > bells.txt
# The state's recording replayed headlessly, the bells counted at every tick.
python3 - <<'PY' > bell_script.txt
data = open("bells.bin", "rb").read().rstrip(b"\0").decode()
head, body = data.split("\n", 1)
end, t = int(head.split()[2]), 0
for line in body.split("\n"):
    w = line.split()
    if w and w[0] == "wait":
        for _ in range(int(w[1])):
            print("state t%d.json\nwait 1" % t)
            t += 1
    else:
        print(line)
while t <= end:
    print("state t%d.json\nwait 1" % t)
    t += 1
PY
"$torva" --frontend=headless --script=bell_script.txt > /dev/null 2>&1
python3 - > expected_sounds.txt <<'PY'
import json
end = int(open("bells.bin", "rb").readline().split()[2])
bells = [json.load(open("t%d.json" % t))["bells"] for t in range(end + 1)]
rate, per_frame = 48000, 800
tone, beep = rate * 70 // 1000, rate * 120 // 1000
frames, free_at = set(), 0
for t in range(end):
    for _ in range(bells[t + 1] - bells[t]):  # rung in the game's work of tick t
        f = 1
        while 100 * f // 60 <= t:  # the frame whose ticks hold t
            f += 1
        s = max((f - 1) * per_frame, free_at)
        free_at = s + beep
        for i in range(1, tone - 1):  # the tone's samples that are not zero
            frames.add((s + i) // per_frame + 1)
for f in sorted(frames):
    print("sound %d" % f)
PY
check "the bells heard" "$(grep -c . expected_sounds.txt) beeps' frames" "$(grep -c '^sound' bells.txt) beeps' frames"
check "the frames they sound in" "$(paste -sd' ' expected_sounds.txt)" "$(grep '^sound' bells.txt | paste -sd' ')"

# ---- content: a recording to watch, a pack's pictures
printf 'seed 5\nwait 400\npress RETURN\nwait 150\npress RIGHT\nwait 50\npress SPACE\nwait 200\n' > game.txt
"$torva" --frontend=headless --script=game.txt --record=rec.txt > /dev/null 2>&1
# The recording replayed headlessly to tick 700, and a shot there.
python3 - <<'PY'
t, out = 0, []
for line in open("rec.txt"):
    w = line.split()
    if w and w[0] == "wait":
        if t + int(w[1]) >= 700:
            break
        t += int(w[1])
    out.append(line)
open("watch.txt", "w").write("".join(out) + "wait %d\nshot w.png\n" % (700 - t))
PY
headless watch.txt w.png
drive --content rec.txt frames 420 dump c.rgb frames 2000 > out.txt
check "a recording as content: status" 0 $?
same "a recording watched: the frame at its tick" w.rgb c.rgb
check "the recording's end ends the core" shutdown "$(tail -1 out.txt)"

if [ -x "$build/torva-pack" ]; then
  convert -size 640x400 gradient:navy-pink one.png
  convert -seed 3 -size 800x600 plasma:yellow-purple two.png
  "$build/torva-pack" make pack one.png two.png 2> /dev/null
  printf 'seed 8\nwait 500\nshot p.png\n' > pack.txt
  HEADLESS_ARGS=(--data=pack)
  headless pack.txt p.png
  HEADLESS_ARGS=()
  drive --option torva_seed=8 --content pack/rgb.dat frames 300 dump c.rgb > /dev/null
  same "a pack's rgb.dat as content: its pictures" p.rgb c.rgb
fi
drive --content nothing.bin frames 1 > out.txt 2>&1
check "other content is refused" 2 $?

# ---- reset, unload and load again: a new game of the same deal
printf 'seed 7\nwait 500\nshot h.png\n' > shot.txt
headless shot.txt h.png
drive --option torva_seed=7 frames 250 reset frames 300 dump c.rgb > /dev/null
same "reset starts a new game" h.rgb c.rgb
drive --option torva_seed=7 frames 250 unload reload frames 300 dump c.rgb > /dev/null
same "unload and load again: a new game" h.rgb c.rgb

# ---- options: the aspect at once; Select+Start quits
check "square pixels" "aspect 1.6000" "$(drive frames 1 | head -1)"
check "4:3" "aspect 1.3333" "$(drive --option torva_aspect=4:3 frames 1 | head -1)"
check "the aspect changed while running" "aspect 1.3333" \
  "$(drive --option torva_aspect=square frames 1 option torva_aspect=4:3 frames 1 aspect | sed -n 2p)"
round=(frames 300 pad 9 1 frames 3 pad 9 0 frames 100)
drive --option torva_seed=7 "${round[@]}" dump plain.rgb > /dev/null
drive --option torva_seed=7 --option torva_marks=on "${round[@]}" dump marks.rgb > /dev/null
check "marks on: shapes over the blocks" differ "$(cmp -s plain.rgb marks.rgb && echo same || echo differ)"
drive --option torva_seed=7 --option torva_marks=on frames 300 option torva_marks=off pad 9 1 frames 3 pad 9 0 frames 100 \
  dump off.rgb > /dev/null
check "marks turned off while running" same "$(cmp -s plain.rgb off.rgb && echo same || echo differ)"
check "Select+Start quits" shutdown "$(drive frames 300 pad 2 1 frames 2 pad 3 1 frames 30 | tail -1)"

# ---- strangers' states: refused, and the game goes on
bad() { printf '%s' "$2" > "bad_$1.bin"; }
bad empty ""
bad garbage "hello"
bad magic "TORVA-LIBRETRO-STATE 2 625 0
seed 7
"
bad tick0 "TORVA-LIBRETRO-STATE 1 0 0
seed 7
"
bad far "TORVA-LIBRETRO-STATE 1 99999999999 0
seed 7
"
bad carry "TORVA-LIBRETRO-STATE 1 625 60
seed 7
"
bad trailing "TORVA-LIBRETRO-STATE 1 625 0 x
seed 7
"
bad noseed "TORVA-LIBRETRO-STATE 1 625 0
wait 10
"
bad command "TORVA-LIBRETRO-STATE 1 625 0
seed 7
fly away
"
bad overrun "TORVA-LIBRETRO-STATE 1 625 0
seed 7
wait 700
press RETURN
"
bad quits "TORVA-LIBRETRO-STATE 1 625 0
seed 7
wait 500
hold SHIFT
hold ESC
"
bad shot "TORVA-LIBRETRO-STATE 1 625 0
seed 7
wait 10
shot /tmp/torva_state_shot.png
"
{ echo "TORVA-LIBRETRO-STATE 1 625 0"; echo "seed 7"; yes "wait 0" | head -c 3000000; } > bad_huge.bin
cmds=()
for f in bad_*.bin; do cmds+=(load-bytes "$f"); done
drive --option torva_seed=7 frames 300 "${cmds[@]}" frames 200 > out.txt 2> err.txt
check "strangers' states: the run goes on" 0 $?
check "each refused" "$(ls bad_*.bin | wc -l)" "$(grep -c ': refused$' out.txt)"
check "no file written for a state" no "$([ -e /tmp/torva_state_shot.png ] && echo yes || echo no)"
check "and the game goes on" "frames 500" "$(tail -1 out.txt | cut -d' ' -f1-2)"

# ---- random play, saves and loads at random ticks, with and without content
for seed in 1 2 3; do
  drive --option torva_seed=$seed random $seed 400 > out.txt 2> err.txt
  check "random play $seed" 0 $?
done
drive --content rec.txt random 4 200 > out.txt 2> err.txt
check "random play of a recording watched" 0 $?
check "no fault, no leak" "" "$(grep -E 'Sanitizer|runtime error' drive_err.txt | head -3)"
exit $fail
