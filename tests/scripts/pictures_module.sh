#!/bin/bash
# --pictures reads the images through a module opened only then: runs
# without it load none of the image libraries, an installed program (in
# games/ or bin/, the module in ../lib/torva) finds it as the build does,
# and a missing module is one line naming it, with the status of an image
# that cannot be read.
# Usage: pictures_module.sh TORVA_BINARY   (exit 77: no picture module built)
set -u
torva=$(realpath "$1")
module=$(dirname "$torva")/torva-pictures.so
[ -f "$module" ] || { echo "skip: no picture module in this build"; exit 77; }
source "$(dirname "$0")/../support/check.sh"
need convert

convert -seed 5 -size 320x200 plasma:orange-teal photo.jpg
printf 'until "game start."\nstate state.json\n' > start.txt
# What the dynamic loader initialises in a run: the JPEG reader, the
# quantiser and its OpenMP runtime, and the module itself.
IMAGE_LIBS='libjpeg|libimagequant|libgomp|torva-pictures'
image_libs() { LD_DEBUG=libs "$@" 2>&1 >/dev/null | grep 'calling init:' | grep -cE "$IMAGE_LIBS"; }
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  check "$what: no image library" 0 "$(image_libs "$torva" $args)"
done <<'CASES'
headless run|--frontend=headless --script=start.txt
--version|--version
--help|--help
--data=DIR|--frontend=headless --data=. --script=start.txt
CASES
# The terminal front-end wants a terminal: script(1) gives it one, and the
# loader writes what it does to a file of its own.
if command -v script > /dev/null; then
  printf 'until "game start."\nend\n' > end.txt
  timeout 60 script -qec "env LD_DEBUG=libs LD_DEBUG_OUTPUT=$PWD/ld $torva --frontend=terminal --script=end.txt" /dev/null \
    > /dev/null 2>&1
  check "terminal run: no image library" 0 "$(cat ld.* | grep 'calling init:' | grep -cE "$IMAGE_LIBS")"
  check "terminal run: the loader was heard" yes "$(grep -q 'calling init:.*libc\.so' ld.* && echo yes)"
fi
check "--pictures: the module and its libraries" 4 "$(image_libs "$torva" --frontend=headless --script=start.txt --pictures=photo.jpg)"

for layout in games bin; do
  mkdir -p "root/$layout" root/lib/torva
  cp "$torva" "root/$layout/torva"
  cp "$module" root/lib/torva/
  rm -f state.json
  "root/$layout/torva" --frontend=headless --script=start.txt --pictures=photo.jpg > /dev/null 2> err.txt
  check "installed in $layout: status" 0 $?
  grep -q '"board"' state.json; check "installed in $layout: the game started" 0 $?
done

# Without the module: one line that names it, and the status an unreadable
# image gives; nothing starts.
root/games/torva --frontend=headless --script=start.txt --pictures=missing.jpg > /dev/null 2> err.txt
unreadable=$?
check "an unreadable image: status" 1 "$unreadable"
rm -rf root/lib state.json
root/games/torva --frontend=headless --script=start.txt --pictures=photo.jpg > out.txt 2> err.txt
check "module missing: the status of an unreadable image" "$unreadable" $?
check "module missing: one line" 1 "$(wc -l < err.txt)"
grep -q '^torva: --pictures: the picture module torva-pictures.so cannot be loaded' err.txt
check "module missing: names the module" 0 $?
check "module missing: the game did not start" "no" "$([ -e state.json ] && echo yes || echo no)"
check "module missing: nothing on standard output" 0 "$(wc -c < out.txt)"
# Where the program's own place cannot be known (no /proc), no module is
# looked for elsewhere: never one in the working directory, whoever put it
# there. A mount namespace of our own hides /proc.
no_proc() { unshare -rm sh -c 'mount -t tmpfs none /proc && exec "$@"' sh "$@"; }
if no_proc true 2> /dev/null; then
  mkdir cwd && cp "$module" "$(dirname "$torva")/torva-window.so" cwd/ 2> /dev/null
  # The picture module is refused as an unreadable image is; the window's
  # as a front-end the install lacks.
  while IFS='|' read -r what want_status want_line args; do
    [ "$want_status" = unreadable ] && want_status=$unreadable
    # shellcheck disable=SC2086
    (cd cwd && DISPLAY=:9 LD_DEBUG=libs LD_DEBUG_OUTPUT=$PWD/../ld-$what no_proc "$torva" $args > /dev/null 2> ../err.txt)
    status=$?
    # Without /proc a sanitizer reads none of its options, and its leak
    # check fails at exit with a status of its own.
    if grep -q 'LeakSanitizer has encountered a fatal error' err.txt; then
      check "no /proc, $what: status (LeakSanitizer's)" 1 $status
    else
      check "no /proc, $what: status" "$want_status" $status
    fi
    check "no /proc, $what: nothing loaded from the working directory" 0 "$(cat ld-"$what".* | grep 'calling init:' | grep -c 'torva-')"
    # A sanitizer's runtime has its own say without /proc.
    grep -v '^==[0-9]*==' err.txt > said.txt
    check "no /proc, $what: one line" 1 "$(wc -l < said.txt)"
    check "no /proc, $what: message" "$want_line" "$(head -1 said.txt | cut -c1-${#want_line})"
  done <<CASES
pictures|unreadable|torva: --pictures: the picture module torva-pictures.so cannot be loaded (the program's own place is unknown (/proc/self/exe:|--frontend=headless --script=../start.txt --pictures=../photo.jpg
window|2|torva: the window front-end cannot be loaded: the program's own place is unknown (/proc/self/exe:|--frontend=window --script=../start.txt
CASES
fi
# A module that is not one (a damaged install) is said the same way.
mkdir -p root/lib/torva && echo "not a module" > root/lib/torva/torva-pictures.so
root/games/torva --frontend=headless --script=start.txt --pictures=photo.jpg > /dev/null 2> err.txt
check "module damaged: status" "$unreadable" $?
check "module damaged: one line" 1 "$(wc -l < err.txt)"
exit $fail
