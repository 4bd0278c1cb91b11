#!/bin/bash
# The package test installs and purges the system's torva: over a torva
# that dpkg already knows (the player's own) it does neither, and says so
# in one line. dpkg and dpkg-query are stand-ins here; nothing is installed.
#   package_guard.sh SOURCE
set -u
src=$(realpath "$1")
source "$src/tests/support/check.sh"  # a scratch directory, check NAME EXPECTED ACTUAL
mkdir bin
# dpkg-query answers as $STATUS says ("" for a package dpkg never saw).
cat >bin/dpkg-query <<'S'
#!/bin/bash
[ -n "$STATUS" ] || { echo "dpkg-query: no packages found matching torva" >&2; exit 1; }
case "$*" in
  *Status-Abbrev*) printf '%s' "$STATUS" ;;
  *Version*) printf '1.0.0' ;;
esac
S
# dpkg notes what it was asked and fails, which ends the test there.
printf '#!/bin/sh\necho "$*" >>"%s/dpkg.log"\nexit 1\n' "$tmp" >bin/dpkg
printf '#!/bin/sh\necho 1.0.0\n' >bin/dpkg-deb
chmod +x bin/*
: >torva.deb

# dpkg's status | what the test does
cases=(
  "|install"
  "un |install"
  "ii |skip"
  "rc |skip"
  "iU |skip"
  "hi |skip"
)
for row in "${cases[@]}"; do
  IFS='|' read -r status want <<<"$row"
  rm -f dpkg.log
  STATUS=$status PATH="$tmp/bin:$PATH" bash "$src/tests/package/package_test.sh" "$tmp/torva.deb" "" >out.txt 2>err.txt
  code=$?
  if [ "$want" = skip ]; then
    check "\"$status\": status 0" 0 "$code"
    check "\"$status\": one line" 1 "$(grep -c . out.txt)"
    check "\"$status\": says why" yes "$(grep -q '^skip: torva 1.0.0 is on this machine' out.txt && echo yes || cat out.txt err.txt)"
    check "\"$status\": dpkg untouched" "" "$(cat dpkg.log 2>/dev/null)"
  else
    check "\"$status\": installs" "-i $tmp/torva.deb" "$(head -1 dpkg.log 2>/dev/null)"
  fi
done
exit $fail
