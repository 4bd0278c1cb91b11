#!/bin/bash
# The window front-end is a module opened only when a window is wanted:
# headless and terminal runs load no SDL, and an installed program (in
# games/ or bin/, the module in ../lib/torva) finds it as the build does.
# It shows its C door alone and takes nothing of the program's.
# Usage: window_module.sh TORVA_BINARY   (exit 77: no window module built)
set -u
torva=$(realpath "$1")
module=$(dirname "$torva")/torva-window.so
[ -f "$module" ] || { echo "skip: no window module in this build"; exit 77; }
source "$(dirname "$0")/../support/check.sh"

printf 'until "game start."\nstate state.json\n' > quit.txt

# The door: the module shows its C entry alone and takes nothing of the
# program (only the system's libraries and SDL), and so the program shows
# nothing for it (glibc's copied data aside).
check "the module shows its entry alone" "torva_window_entry" \
  "$(nm -D --defined-only "$module" | awk '{print $3}' | tr '\n' ' ' | sed 's/ $//')"
nm -D --undefined-only "$module" | awk '{print $2}' | sort -u > module_takes.txt
# Built with a sanitizer, the module takes the program's runtime of it.
if grep -q '^__asan_' module_takes.txt; then
  echo "skip: the module takes a sanitizer's runtime: where its names come from is not checked"
else
  # Its own C++ runtime leaves hooks open that need not be there (weak).
  check "the module takes from versioned libraries and SDL only" "" \
    "$(grep -v -e '@' -e '^SDL_' -e '^_ITM_' -e '^__gmon_start__$' -e '^_ZGTt' -e '^__cxa_pure_virtual$' module_takes.txt |
       tr '\n' ' ')"
  check "the C++ runtime's hooks are weak" "" \
    "$(nm -D --undefined-only "$module" | awk '$1 != "w" && ($2 ~ /^_ZGTt/ || $2 == "__cxa_pure_virtual") {print $2}')"
fi
check "the module takes nothing of the game's C++" "" \
  "$(c++filt < module_takes.txt | grep -E '(machine|frontend|host|state|screens|puzzle|flow)::' | tr '\n' ' ')"
nm -D --defined-only "$torva" | awk '$3 !~ /@/ {print $3}' | sort -u > program_shows.txt
# A sanitizer's runtime in the program shows its own functions too.
if grep -qx '__asan_init' program_shows.txt; then
  echo "skip: the program holds a sanitizer's runtime: what it shows is not checked"
else
  check "the program shows nothing for the module" "" "$(comm -23 program_shows.txt module_takes.txt | tr '\n' ' ')"
fi
echo "the program shows $(wc -l < program_shows.txt) symbols"
# The libraries each run loads, as the dynamic loader reports them.
loaded() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep -c 'calling init:.*SDL'; }
check "headless loads no SDL" 0 "$(loaded "$torva" --frontend=headless --script=quit.txt)"
check "no display: no SDL either" 0 "$(loaded env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$torva" --frontend=window)"

for layout in games bin; do
  mkdir -p "root/$layout" root/lib/torva
  cp "$torva" "root/$layout/torva"
  cp "$module" root/lib/torva/
done
if command -v Xvfb > /dev/null && command -v xauth > /dev/null; then
  procs_xvfb "$tmp" 1280x1024x24; check "Xvfb started" 0 $?
  # The system's D-Bus library (under SDL) keeps a buffer to the end.
  echo "leak:libdbus-1.so" > lsan.supp
  export LSAN_OPTIONS="suppressions=$PWD/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  for layout in games bin; do
    rm -f state.json
    timeout 60 "root/$layout/torva" --frontend=window --script=quit.txt > /dev/null 2> err.txt
    check "installed in $layout: the window ran" 0 $?
    grep -q '"board"' state.json; check "installed in $layout: the game started" 0 $?
  done
  procs_end
  unset DISPLAY XAUTHORITY
fi
# Without the module the window is refused in one line, as a front-end
# this install lacks (status 2), and the terminal stays the default's
# fallback.
rm -rf root/lib
DISPLAY=:999 root/games/torva --frontend=window < /dev/null > /dev/null 2> err.txt
check "module missing: status" 2 $?
check "module missing: one line" 1 "$(wc -l < err.txt)"
grep -q "window front-end cannot be loaded" err.txt; check "module missing: said so" 0 $?
exit $fail
