# Shared by the black-box scripts: a scratch directory to run in, and
# check NAME EXPECTED ACTUAL, which notes a failure in $fail; need TOOL...
# What the script starts in the background is ended on exit
# (tests/tools/procs.sh, whose path is in $TEST_PROCS for scripts it runs).
source "$(dirname "${BASH_SOURCE[0]}")/need.sh"
export TEST_PROCS=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../tools/procs.sh")
source "$TEST_PROCS"
tmp=$(mktemp -d)
trap 'procs_end; rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
fail=0
check() {
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected [$2], got [$3]"; fail=1; else echo "ok: $1"; fi
}
