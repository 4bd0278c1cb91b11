#!/bin/bash
# The libretro core in Debian's RetroArch under Xvfb: after N frames the
# core's frame, as RetroArch writes it, is the headless shot of the same
# seed at the same tick (the core runs 100 ticks a second at 60 frames a
# second), byte for byte: frames of the opening and the prompt, the
# prompt in English by the core option, another deal, the prompt at 4:3
# (the core's frame the same, RetroArch's window 4:3), and a recording
# watched as content.
# Usage: retroarch_frames.sh TORVA_BINARY SOURCE_DIR   (exit 77: no core built)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/retroarch.sh" stream
fail() { echo "FAIL: $*"; grep -E 'torva:|ERROR' "$RA/log.txt" | head -20; exit 1; }
ra_setup || fail "cannot set up RetroArch"

# A game to watch as content: a round begun and a pick made.
printf 'until "game start."\npress RETURN\nwait 150\npress RIGHT\nwait 50\npress SPACE\nwait 400\n' > "$WORK/game.txt"
"$TORVA" --frontend=headless --seed=5 --script="$WORK/game.txt" --record="$WORK/watch.txt" > /dev/null ||
  fail "headless run recording the game to watch"

# frames | core options | content | the headless script's first lines | what it shows
cases=(
  "60|torva_seed=7||seed 7|the opening's first letters"
  "150|torva_seed=7||seed 7|the opening's title"
  "400|torva_seed=7||seed 7|the prompt"
  "400|torva_seed=7 torva_lang=en||seed 7;lang en|the prompt in English"
  "400|torva_seed=3||seed 3|the prompt of another deal"
  "400|torva_seed=7 torva_aspect=4:3||seed 7|the prompt, shown at 4:3"
  "400|torva_seed=7|$WORK/watch.txt||a recording watched as content, its own deal"
)
for c in "${cases[@]}"; do
  IFS='|' read -r frames options content head what <<< "$c"
  : > "$RA/options.cfg"
  for o in $options; do ra_option "${o%%=*}" "${o#*=}"; done
  ra_run "$frames" "$WORK/ra.png" $content || fail "$what: retroarch ended with status $?"
  [ -s "$WORK/ra.png" ] || fail "$what: retroarch wrote no screenshot"
  ticks=$((frames * 100 / 60))
  # The headless run to the same tick: the lines given, or the recording
  # watched up to that tick.
  if [ -n "$content" ]; then cat "$content"; else tr ';' '\n' <<< "$head"; fi |
    awk -v end="$ticks" '$1 == "wait" { if (t + $2 >= end) exit; t += $2 } $1 != "expect" { print }
      END { print "wait " end - t }' > "$WORK/shot.txt"
  echo "shot $WORK/headless.png" >> "$WORK/shot.txt"
  "$TORVA" --frontend=headless --script="$WORK/shot.txt" > /dev/null || fail "$what: headless run"
  # Compared as RGB bytes: the same picture whatever the PNG encoders chose.
  ra_rgb "$WORK/ra.png" "$WORK/ra.rgb" || fail "$what: cannot read RetroArch's screenshot"
  ra_rgb "$WORK/headless.png" "$WORK/headless.rgb" || fail "$what: cannot read the shot"
  [ "$(stat -c %s "$WORK/ra.rgb")" = 768000 ] || fail "$what: RetroArch's screenshot is not 640 x 400"
  differ=$(cmp -l "$WORK/ra.rgb" "$WORK/headless.rgb" | wc -l)
  [ "$differ" = 0 ] || fail "$what: frame $frames has $differ colour bytes unlike the headless shot at tick $ticks"
  echo "ok: $what: frame $frames is the headless shot at tick $ticks"
done

# The aspect option shapes RetroArch's window (at scale 1: 400 rows).
for c in "square|640x400" "4:3|533x400"; do
  IFS='|' read -r aspect want <<< "$c"
  : > "$RA/options.cfg"
  ra_option torva_aspect "$aspect"
  ra_start || fail "aspect $aspect: retroarch did not start"
  ra_wait_window || fail "aspect $aspect: no RetroArch window"
  size=$(xdotool getwindowgeometry "$RA_WIN" | sed -n 's/.*Geometry: //p')
  ra_stop
  [ "$size" = "$want" ] || fail "aspect $aspect: RetroArch's window is $size, not $want"
  echo "ok: aspect $aspect: RetroArch's window is $size"
done
