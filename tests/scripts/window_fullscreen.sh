#!/bin/bash
# The window under a real window manager (openbox on Xvfb): F11 and
# Alt+Enter toggle desktop fullscreen, where the picture stands at the
# largest whole factor with black bars; the manager's close (Alt+F4) ends
# the game with the farewell and status 0.
# Usage: window_fullscreen.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb or openbox)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" openbox import stream

cat > "$WORK/session.txt" <<EOF
until "game start."
screen $WORK/prompt.txt
wait 6000
EOF

cat > "$WORK/inside.sh" <<'EOF'
set -u
source "$TEST_PROCS"
WORK=$1
TORVA=$2
fail() { echo "FAIL: $*"; grep -v '^key\|^typed' "$WORK/err.txt" | head -20; exit 1; }
geometry() { xdotool getwindowgeometry "$1" | grep -o '[0-9]*x[0-9]*$'; }
# Waits until window $1 is $2 (the manager takes a moment).
wait_geometry() {
  for _ in $(seq 50); do [ "$(geometry "$1")" = "$2" ] && return 0; sleep 0.1; done
  return 1
}
# Bytes of the screen's rows $1..$1+$2-1 that are not black.
lit_bytes() {
  import -window root -crop "1280x$2+0+$1" +repage "$WORK/rows.png" &&
    stream -map rgb -storage-type char "$WORK/rows.png" - | tr -d '\000' | wc -c
}
openbox > /dev/null 2>&1 &
wm=$!
sleep 0.5
SDL_AUDIODRIVER=dummy "$TORVA" --scale=1 --seed=7 --script="$WORK/session.txt" > "$WORK/out.txt" 2> "$WORK/err.txt" &
pid=$!
# A minute at most: make test's phases load the machine while it starts.
for _ in $(seq 600); do [ -s "$WORK/prompt.txt" ] && break; kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
[ -s "$WORK/prompt.txt" ] || fail "the window never reached the prompt"
win=$(xdotool search --pid "$pid" --name '^TORVA$' | head -1)
[ -n "$win" ] || fail "no TORVA window"
xdotool windowactivate --sync "$win" 2> /dev/null
wait_geometry "$win" 640x400 || fail "--scale=1 window is $(geometry "$win")"

xdotool key F11
wait_geometry "$win" 1280x1024 || fail "F11: $(geometry "$win"), not the whole screen"
sleep 0.3
# 1280 x 1024 holds the picture twice: 1280 x 800 from row 112, black above and below.
[ "$(lit_bytes 0 112)" = 0 ] || fail "fullscreen: the bar above the picture is not black"
[ "$(lit_bytes 912 112)" = 0 ] || fail "fullscreen: the bar below the picture is not black"
[ "$(lit_bytes 112 800)" -gt 100000 ] || fail "fullscreen: no picture in the middle"
xdotool key F11
wait_geometry "$win" 640x400 || fail "F11 again: $(geometry "$win")"
xdotool key alt+Return
wait_geometry "$win" 1280x1024 || fail "Alt+Enter: $(geometry "$win")"
xdotool key alt+Return
wait_geometry "$win" 640x400 || fail "Alt+Enter again: $(geometry "$win")"

xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$pid" 2> /dev/null && { kill "$pid"; fail "the manager's close did not end the game"; }
wait "$pid"; status=$?
procs_stop "$wm"
[ "$status" = 0 ] || fail "closed: status $status"
grep -q 'じゃ　また、ＴＯＲＶＡ。(^^)' "$WORK/out.txt" || fail "closed: no farewell line"
echo ok
EOF

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA"
