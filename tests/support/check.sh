# Shared by the black-box scripts: a scratch directory to run in, and
# check NAME EXPECTED ACTUAL, which notes a failure in $fail; need TOOL...
source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail=0
check() {
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected [$2], got [$3]"; fail=1; else echo "ok: $1"; fi
}
