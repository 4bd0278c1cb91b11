#!/bin/bash
# The window where it can fail: a display that cannot be reached is not a
# window (no invisible offscreen game); --scale larger than the screen opens
# at the largest factor that fits, wholly on the screen; a fatal data error
# stays readable with "press any key to close" below the screen until a key,
# while a --script run ends at once.
# Usage: window_fatal.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb here)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" import convert tmux

cat > "$WORK/inside.sh" <<'EOF2'
set -u
WORK=$1
TORVA=$2
cd "$WORK" || exit 1
source "$3/tests/support/check.sh"
export SDL_AUDIODRIVER=dummy
# A display number no server listens on.
dead=":$(( 900 + RANDOM % 5000 ))"
while [ -e "/tmp/.X11-unix/X${dead#:}" ]; do dead=":$(( 900 + RANDOM % 5000 ))"; done

# --- a dead display: one line and status 1, or the terminal
DISPLAY=$dead timeout 20 "$TORVA" --frontend=window < /dev/null > out.txt 2> err.txt; status=$?
check "dead display, --frontend=window: status" 1 "$status"
check "dead display, --frontend=window: one line" 1 "$(grep -c . err.txt)"
grep -q "^torva: cannot open a window: .*$dead" err.txt || check "dead display named" "DISPLAY=$dead" "$(cat err.txt)"
# Both drivers named, as a person with both might have it: SDL may still
# fall back, and the game refuses that too.
DISPLAY=$dead WAYLAND_DISPLAY=torva-none-$$ timeout 20 "$TORVA" --frontend=window < /dev/null > out.txt 2> err.txt; status=$?
check "dead X and Wayland displays: status" 1 "$status"
check "dead X and Wayland displays: the message" "torva: cannot open a window: no display can be reached" \
  "$(grep '^torva:' err.txt)"
# The default front-end goes on to the terminal (a real one, in tmux).
sock=$WORK/tmux.sock
tm() { tmux -S "$sock" -f /dev/null "$@"; }
tm new-session -d -s dead -x 80 -y 25 "DISPLAY=$dead '$TORVA' --seed=7; echo EXIT=\$?; exec sleep 60"
shown=no
for _ in $(seq 100); do
  tm capture-pane -p -t dead | grep -q "game start\." && { shown=yes; break; }
  sleep 0.1
done
check "dead display, default front-end: the game in the terminal" yes "$shown"
procs_end_tmux "$sock"
# SDL's own drivers still work when asked for by name.
printf 'wait 10\n' > s.txt
SDL_VIDEODRIVER=dummy DISPLAY=$dead timeout 20 "$TORVA" --frontend=window --script=s.txt < /dev/null > /dev/null 2>&1
check "SDL_VIDEODRIVER=dummy asked for" 0 "$?"

# --- --scale larger than the screen (1280 x 1024 here)
# scale, aspect option, geometry, the scale said
while read -r scale aspect geometry said; do
  : > err.txt
  "$TORVA" --frontend=window --scale="$scale" $aspect < /dev/null > /dev/null 2> err.txt &
  pid=$!
  win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
  sleep 0.3
  got=$(xdotool getwindowgeometry "$win" 2> /dev/null | grep -o '[0-9]*x[0-9]*$')
  pos=$(xdotool getwindowgeometry "$win" 2> /dev/null | grep -o 'Position: [0-9-]*,[0-9-]*' | grep -o '[0-9-]*,[0-9-]*')
  kill "$pid"; wait "$pid"
  check "--scale=$scale $aspect: size" "$geometry" "$got"
  w=${got%x*} h=${got#*x} x=${pos%,*} y=${pos#*,}
  inside=$([ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ] && echo yes)
  check "--scale=$scale $aspect: on the screen (at $pos)" yes "$inside"
  if [ "$said" = - ]; then
    check "--scale=$scale $aspect: nothing said" "" "$(grep scale err.txt)"
  else
    check "--scale=$scale $aspect: said in one line" \
      "torva: --scale=$scale does not fit the screen (1280 x 1024); the window opens at --scale=$said" "$(grep scale err.txt)"
  fi
done <<'TABLE'
2 - 1280x800 -
3 - 1280x800 2
16 - 1280x800 2
3 --aspect=4:3 1280x960 2
TABLE

# --- a fatal message stays up until a key
mkdir nolist
"$TORVA" --frontend=window --scale=1 --data=nolist < /dev/null > out.txt 2> err.txt &
pid=$!
win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
sleep 1.5
alive=$(kill -0 "$pid" 2> /dev/null && echo yes)
check "fatal end: the window stays" yes "$alive"
check "fatal end: the window grows by a row" 640x416 "$(xdotool getwindowgeometry "$win" | grep -o '[0-9]*x[0-9]*$')"
import -window "$win" fatal.png
# The message in the top row, the host's line in the row below the screen.
lit() { convert fatal.png -crop "$1" +repage -colorspace gray -format '%[fx:mean>0.01?1:0]' info:; }
check "fatal end: the message on the screen" 1 "$(lit 640x16+0+0)"
check "fatal end: the line below the screen" 1 "$(lit 640x16+0+400)"
check "fatal end: nothing else" 0 "$(lit 640x300+0+60)"
xdotool key --window "$win" space
for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
alive=$(kill -0 "$pid" 2> /dev/null && echo yes)
[ -n "$alive" ] && kill "$pid"
check "fatal end: a key closes it" "" "$alive"
wait "$pid"
check "fatal end: status" 1 "$?"
check "fatal end: the message on standard error" "torva: Can't open file.<$PWD/nolist/rgb.dat>" "$(grep '^torva:' err.txt)"
# A script does not wait for a key.
printf 'wait 100000\n' > long.txt
timeout 20 "$TORVA" --frontend=window --data=nolist --script=long.txt < /dev/null > /dev/null 2>&1
check "fatal end in a --script run: status at once" 1 "$?"
[ -n "${TORVA_KEEP_SHOTS:-}" ] && cp fatal.png "$TORVA_KEEP_SHOTS/"
exit $fail
EOF2

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA" "$(realpath "$2")"
