#!/bin/bash
# docs/retroarch.png: Debian's RetroArch playing the core built here, its
# window as a desktop shows it (openbox draws the frame), after two turns
# of the seed-7 deal. Run under the test harness (tests/support/retroarch.sh).
#   tools/retroarch_shot.sh TORVA_BINARY OUT.png
set -u
TORVA=$(realpath "$1")
out=$(realpath -m "$2")
RA_SCREEN=720x480
source "$(dirname "$0")/../tests/support/retroarch.sh" stream import openbox
fail() { echo "FAIL: $*" >&2; exit 1; }
ra_setup || fail "cannot set up RetroArch"
ra_option torva_seed 7
openbox --sm-disable > "$WORK/openbox.log" 2>&1 &
procs_add $!
ra_start || fail "retroarch did not start"
ra_wait_window || fail "no RetroArch window"
ra_wait_prompt 7 || fail "RetroArch never showed the prompt"
xdotool key Return
ra_headless_rgb round 7 'until "game start."' 'press RETURN' 'until "TIME= 60"' || fail "headless run to the round"
ra_window_is "$WORK/round.rgb" 0 100 || fail "Return did not start the round"
for k in Right space Down Down space Right space Return Down Down Down space Left space Left space Return; do
  xdotool key "$k"
  sleep 0.25
done
sleep 1.5
import -frame -window "$RA_WIN" "$WORK/shot.png" || fail "cannot capture the window"
ra_stop
mv "$WORK/shot.png" "$out"
echo "wrote $out"
