# Shared by the window's black-box scripts: sourced after TORVA is set,
# with the tools the script needs as arguments. Fails when one is missing
# (naming its package), exits 77 when the program has no window; leaves a
# scratch $WORK, removed on exit, and LeakSanitizer told that what libdbus
# (reached through SDL) keeps for the process's life is not ours. What the
# script starts in the background is ended on exit (tests/tools/procs.sh,
# whose path is in $TEST_PROCS for the scripts run inside Xvfb).
source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
export TEST_PROCS=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tools/procs.sh")
source "$TEST_PROCS"
need Xvfb xauth xdotool "$@"
if timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$TORVA" --frontend=window < /dev/null 2>&1 | grep -q 'built without the window'; then
  echo "skip: this torva has no window front-end"; exit 77
fi
WORK=$(mktemp -d)
trap 'procs_end; rm -rf "$WORK"' EXIT
echo "leak:libdbus-1.so" > "$WORK/lsan.supp"
export LSAN_OPTIONS="suppressions=$WORK/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
