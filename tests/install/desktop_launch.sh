#!/bin/bash
# The desktop entry's command as a menu starts it, under Xvfb: no terminal,
# standard input from /dev/null, output to a log. The window opens and plays;
# HOME does nothing (the shell of COMSPEC never runs); a data file that cannot
# be read ends the game with status 1 and its name on standard error.
#   desktop_launch.sh SOURCE TORVA
set -u
src=$(realpath "$1") torva=$(realpath "$2")
source "$src/tests/support/check.sh"  # a scratch directory, check NAME EXPECTED ACTUAL
need Xvfb xauth setsid

# Under LeakSanitizer: what libdbus (reached through SDL) keeps for the
# process's life is not ours.
echo "leak:libdbus-1.so" >lsan.supp
export LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The entry's command, with our program for its first word.
exec_line=$(sed -n 's/^Exec=//p' "$src/dist/torva.desktop")
read -r -a command <<<"$exec_line"
check "entry starts torva" torva "${command[0]}"
command[0]=$torva

# As a menu starts it: a session of its own, no terminal.
procs_xvfb "$tmp" 1280x1024x24 || exit 1
launch() {
  setsid -w "$@" </dev/null >"$tmp/out.txt" 2>"$tmp/err.txt"
}

printf '#!/bin/sh\ntouch "%s/shell-ran"\n' "$tmp" >shell.sh
chmod +x shell.sh
cat >round.txt <<'EOF'
until "game start."
type "x"
until "TIME="
press HOME
wait 100
until "TIME="
state state.json
hold SHIFT
press ESC
EOF
COMSPEC=$tmp/shell.sh launch "${command[@]}" --script=round.txt
status=$?
if grep -q 'built without the window\|no display\|cannot open a window' "$tmp/err.txt"; then
  echo "skip: no window here: $(cat "$tmp/err.txt")"
  exit 77
fi
check "menu start: status" 0 "$status"
check "menu start: HOME runs no shell" no "$([ -e shell-ran ] && echo yes || echo no)"
check "menu start: the round went on" yes "$(grep -q '"game_finished":0' state.json && echo yes || echo no)"
check "menu start: farewell" yes "$(grep -q 'ＴＯＲＶＡ' "$tmp/out.txt" && echo yes || echo no)"

# A picture list naming a picture that is not there, in the folder it starts in.
mkdir broken && printf '\0nothere\0' >broken/rgb.dat && head -c 48 /dev/zero >>broken/rgb.dat
echo "wait 3000" >wait.txt
(cd broken && launch "${command[@]}" --script="$tmp/wait.txt")
check "data file failure: status" 1 "$?"
check "data file failure: named" yes "$(grep -q "$tmp/broken/nothere" "$tmp/err.txt" && echo yes || echo no)"
exit $fail
