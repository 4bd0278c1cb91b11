#!/bin/bash
# make play builds the game and what it loads, not the tests: the game
# target's dependencies (from CMake's own graph of a throwaway configure)
# hold the program, its modules and torva-pack, and no test, benchmark or
# fuzzer; and make play builds that target only.
#   make_play.sh SOURCE
set -u
src=$(realpath "$1")
source "$src/tests/support/check.sh"  # a scratch directory, check NAME EXPECTED ACTUAL
echo 'set(GRAPHVIZ_CUSTOM_TARGETS TRUE)' >CMakeGraphVizOptions.cmake
cmake -S "$src" -B . --graphviz=graph.dot >configure.log 2>&1 || { echo "FAIL: configure: $(tail -5 configure.log)"; exit 1; }
grep -o 'label = "[^"]*"' graph.dot.game | cut -d'"' -f2 | sort -u >game.txt
for target in torva torva-pictures torva-pack $(grep -q '^SDL2_FOUND:INTERNAL=1' CMakeCache.txt && echo torva-window); do
  check "game builds $target" yes "$(grep -qx -- "$target" game.txt && echo yes || echo no)"
done
check "game builds no test, benchmark or fuzzer" "" "$(grep -E '^(test_|bench_|fuzz_|pack_quality|torva_soak)|GTest|benchmark' game.txt | tr '\n' ' ')"
# The Makefile's play: the game target, and no build of everything.
make -n -s -C "$src" play BUILD=somewhere JOBS=1 >play.txt 2>&1
check "make play builds the game target" 1 "$(grep -c -- '^cmake --build somewhere -j1 --target game$' play.txt)"
check "make play builds nothing else" 1 "$(grep -c -- '^cmake --build' play.txt)"
exit $fail
