#!/bin/bash
# The installed libretro-torva in Debian's RetroArch: -L torva_libretro
# finds the core in the system's folder of cores, its info file is read
# from the system's folder of info files (save states are offered), and
# its frame is the installed torva's headless shot of the same tick.
#   package_retroarch.sh CORE INFO_DIR
set -u
CORE=$1 RA_INFO=$2 RA_LOAD=torva_libretro TORVA=/usr/games/torva
source "$(dirname "$0")/../support/retroarch.sh" stream
fail() { echo "FAIL: $*" >&2; grep -E 'torva:|Core|State' "$RA/log.txt" | head -20 >&2; exit 1; }
ra_setup || fail "cannot set up RetroArch"
ra_option torva_seed 7
ra_run 400 "$WORK/ra.png" || fail "retroarch -L torva_libretro ended with status $?"
grep -qF "Loading dynamic libretro core from: \"$CORE\"" "$RA/log.txt" || fail "retroarch did not load $CORE"
printf 'wait 666\nshot %s\n' "$WORK/headless.png" > "$WORK/shot.txt"
"$TORVA" --frontend=headless --seed=7 --script="$WORK/shot.txt" > /dev/null || fail "headless run of $TORVA"
stream -map rgb -storage-type char "$WORK/ra.png" "$WORK/ra.rgb" || fail "no screenshot from retroarch"
stream -map rgb -storage-type char "$WORK/headless.png" "$WORK/headless.rgb" || fail "no headless shot"
cmp -s "$WORK/ra.rgb" "$WORK/headless.rgb" || fail "the installed core's frame 400 is not the headless shot at tick 666"
echo "ok: retroarch -L torva_libretro runs the installed core: frame 400 is the headless shot"

# Without its info file RetroArch takes a core for one without save states.
ra_start || fail "retroarch did not start"
ra_wait_window || fail "no RetroArch window"
ra_cmd SAVE_STATE
for _ in $(seq 100); do [ -s "$RA/states/TORVA.state" ] && break; sleep 0.1; done
ra_stop
[ -s "$RA/states/TORVA.state" ] || fail "no save state: was the info file in $RA_INFO read?"
ra_state_blob "$RA/states/TORVA.state" | head -1 | grep -q '^TORVA-LIBRETRO-STATE ' || fail "the save state is not the core's"
echo "ok: the installed info file offers save states"
