#!/bin/bash
# The real window front-end under Xvfb: what it shows is the headless shot
# of the same seed and script, pixel for pixel; real X key events reach the
# game as the PC-98 keys of docs/playing.md's table; the close button and a break
# end the game with the farewell line and status 0.
# Usage: window_xvfb.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb here)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" import stream identify cc

# The close button (tests/support/wm_close.c).
cc -o "$WORK/close" "$(dirname "$0")/../support/wm_close.c" -lX11 2> "$WORK/cc.log" ||
  { echo "FAIL: cannot build the X11 helper (the Debian package libx11-dev): $(head -3 "$WORK/cc.log")"; exit 1; }

# The headless reference.
cat > "$WORK/ref.txt" <<EOF
until "game start."
shot $WORK/headless.png
EOF
"$TORVA" --frontend=headless --seed=7 --script="$WORK/ref.txt" > /dev/null || { echo "FAIL: headless run"; exit 1; }

cat > "$WORK/session.txt" <<EOF
until "game start."
shot $WORK/window-shot.png
until "TIME= 59" 3000
screen $WORK/round.txt
wait 200
state $WORK/after.json
wait 3000
EOF

cat > "$WORK/inside.sh" <<'EOF'
set -u
source "$TEST_PROCS"
WORK=$1
TORVA=$2
fail() { echo "FAIL: $*"; cat "$WORK/err.txt" 2>/dev/null | head -40; exit 1; }
wait_for() {  # file, tenths of a second
  for _ in $(seq "$2"); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# --- a session: picture, keys, screenshot, close button
cd "$WORK" || exit 1
TORVA_DEBUG_KEYS=1 SDL_AUDIODRIVER=dummy "$TORVA" --frontend=window --scale=1 --seed=7 \
  --script="$WORK/session.txt" > "$WORK/out.txt" 2> "$WORK/err.txt" < /dev/null &
pid=$!
wait_for "$WORK/window-shot.png" 100 || fail "the window never reached the prompt"
win=$(xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
[ -n "$win" ] || fail "no TORVA window"
geometry=$(xdotool getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*$')
[ "$geometry" = 640x400 ] || fail "--scale=1 window is $geometry, not 640x400"
# Compared as raw RGB bytes: the same picture whatever the PNG encoders chose.
# The prompt stands still, so the frame is shown within a display refresh;
# a busy machine gets a few tries.
stream -map rgb -storage-type char "$WORK/headless.png" "$WORK/headless.rgb" || fail "cannot read the headless shot"
for _ in $(seq 20); do
  sleep 0.2
  import -window "$win" "$WORK/x11.png" || fail "cannot capture the window"
  stream -map rgb -storage-type char "$WORK/x11.png" "$WORK/x11.rgb" || fail "cannot read the capture"
  [ "$(stat -c %s "$WORK/x11.rgb")" = 768000 ] || fail "the capture is not 640x400 RGB"
  diff_bytes=$(cmp -l "$WORK/x11.rgb" "$WORK/headless.rgb" | wc -l)
  [ "$diff_bytes" = 0 ] && break
done
[ "$diff_bytes" = 0 ] || fail "the window shows $diff_bytes colour bytes unlike the headless shot"
cmp -s "$WORK/window-shot.png" "$WORK/headless.png" || fail "the window's shot differs from the headless one"

xdotool windowfocus --sync "$win"
# Up at the prompt: held bit, the cursor key's console code, and the round starts.
xdotool keydown Up; sleep 0.2; xdotool keyup Up
wait_for "$WORK/round.txt" 50 || fail "Up at the prompt did not start the round"
# A tap as short as a synthetic one is still seen by the round: the cursor moves.
xdotool key Right
wait_for "$WORK/after.json" 50 || fail "no state after the tap"
grep -q '"cursor_x": *1,' "$WORK/after.json" || fail "a tap of Right did not move the cursor: $(grep -o '"cursor_x": *[0-9]*' "$WORK/after.json")"
# Keyboards without a keypad: Backspace is keypad 0 (and types BS).
xdotool key BackSpace
# The character follows the host layout: Shift+2 is "@" on a US layout.
xdotool key shift+2
xdotool key KP_Enter
sleep 0.3
for line in "key 3Ah down" "typed 0Bh" "key 3Ah up" "key 4Eh down" "typed 08h" "key 4Eh up" \
            "key 70h down" "typed 40h" "key 70h up" "key 1Ch down" "typed 0Dh" "key 1Ch up"; do
  grep -q "^$line" "$WORK/err.txt" || fail "no \"$line\" in the key log"
done
# Down comes before up for each key.
order=$(grep -E '^key 3Ah' "$WORK/err.txt" | cut -d' ' -f3 | tr '\n' ' ')
[ "$order" = "down up " ] || fail "Up went \"$order\""

# F12: the current frame as torva-YYYYMMDD-HHMMSS.png here, said on stderr.
# Dangling symlinks planted at the names of the next seconds are never
# written through: the shot takes the name with -2.
now=$(date +%s)
for t in $(seq "$now" $((now + 5))); do ln -s "$WORK/outside.png" "$WORK/torva-$(date -d "@$t" +%Y%m%d-%H%M%S).png"; done
xdotool key F12
sleep 0.3
shot=$(ls "$WORK"/torva-[0-9]*-[0-9]*-2.png 2> /dev/null | head -1)
[ -n "$shot" ] || fail "F12 wrote no screenshot beside the planted symlink"
[ -e "$WORK/outside.png" ] && fail "F12 wrote through a planted symlink"
[ -L "$shot" ] && fail "the screenshot is a symlink"
grep -q "^torva: screenshot saved as $shot\$" "$WORK/err.txt" || fail "F12 did not say where the shot went"
[ "$(identify -format %wx%h "$shot")" = 640x400 ] || fail "the screenshot is not 640x400"

"$WORK/close" "$win" || fail "cannot send the close request"
for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && { kill "$pid"; fail "the close button did not end the game"; }
wait "$pid"; status=$?
[ "$status" = 0 ] || fail "closed window: status $status"
grep -q 'じゃ　また、ＴＯＲＶＡ。(^^)' "$WORK/out.txt" || fail "closed window: no farewell line"

# --- a break in the launching terminal, in a wait; no sound device
: > "$WORK/err.txt"
SDL_AUDIODRIVER=no-such-device "$TORVA" --frontend=window --seed=7 > "$WORK/out2.txt" 2> "$WORK/err.txt" < /dev/null &
pid=$!
xdotool search --sync --pid "$pid" --name '^TORVA$' > /dev/null
sleep 0.5
kill -INT "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && { kill -9 "$pid"; fail "SIGINT did not end the game"; }
wait "$pid"; status=$?
[ "$status" = 0 ] || fail "break: status $status"
grep -q 'じゃ　また、ＴＯＲＶＡ。(^^)' "$WORK/out2.txt" || fail "break: no farewell line"
# Silent, and says so in one line.
[ "$(grep -c . "$WORK/err.txt")" = 1 ] && grep -q '^torva: no sound (.*); the game runs silent$' "$WORK/err.txt" ||
  fail "without a sound device standard error should hold one line"
echo "ok"
EOF

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA"
