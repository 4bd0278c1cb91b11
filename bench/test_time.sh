#!/bin/bash
# The time of a fresh clone's `make test` beside its yardstick measured in the
# same run: a clean `cmake --build` of the GCC tree, ccache off. The aim is
# at most 5 times the yardstick. The clone has a ccache of its own, empty, so
# only the run's own compiles are found there (the package's, in the GCC
# tree's). `make test` installs and removes the package, as it always does.
#   bench/test_time.sh [TORVA_BINARY] [JOBS]   (the binary is not used)
set -eu
# A run of its own, whatever make started this script.
unset MAKEFLAGS MFLAGS MAKELEVEL
src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }
git clone -q "$src" "$work/clone"

# The yardstick: the GCC tree as `make build` configures it, built once to
# warm the file cache, cleaned and built again.
CCACHE_DISABLE=1 make -s -C "$work/clone" build BUILD="$work/yard" JOBS="$jobs" >"$work/yard.log" 2>&1 ||
  { tail -30 "$work/yard.log"; exit 1; }
cmake --build "$work/yard" --target clean >/dev/null
start=$(now)
CCACHE_DISABLE=1 cmake --build "$work/yard" -j"$jobs" >>"$work/yard.log" 2>&1
yard=$(since "$start")
rm -rf "$work/yard"

start=$(now)
if ! CCACHE_DIR="$work/ccache" make -C "$work/clone" test JOBS="$jobs" >"$work/test.log" 2>&1; then
  tail -60 "$work/test.log"
  kept=${TMPDIR:-/tmp}/torva-test-time.log
  cp "$work/test.log" "$kept"
  echo "make test failed; its whole output is in $kept"
  exit 1
fi
test=$(since "$start")
printf '%-34s %8.1f s\n' "clean cmake --build (GCC, -j$jobs)" "$yard"
printf '%-34s %8.1f s  %5.2f x (aim: 5 x)\n' "fresh clone's make test" "$test" "$(awk -v t="$test" -v y="$yard" 'BEGIN { print t / y }')"
