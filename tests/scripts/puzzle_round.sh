#!/bin/bash
# The puzzle from the outside: the deal, a scripted turn and its reckoning,
# the round running out at its tick, the fourth stage's holes.
set -u
torva=$1
source "$(dirname "$0")/../support/check.sh"
# Cells of board rows 1..19 in a state file, one a line.
field_cells() {
  sed 's/.*"board":\[\[[0-9,]*\],\[//; s/\]\],.*//; s/\],\[/,/g' "$1" | tr ',' '\n'
}

# One turn on the seed-7 board: the groups at (0,1), (2,1) and (4,1) are
# red blue red blue, red red red blue, red green blue blue: one white
# position, three failed, multiplier 2 + 2 + 3.
cat > turn.txt <<'S'
until "game start."
state dealt.json
type "x"
until "TIME="
press SPACE
wait 3
press RIGHT
wait 6
press RIGHT
wait 6
press SPACE
wait 3
press RIGHT
wait 6
press RIGHT
wait 6
press SPACE
wait 3
expect 51 14 "色点＝ 2     2     3"
expect 57 23 "倍率＝ 7"
press RETURN
wait 3
expect 58 9 "白1個×４０=  40"
expect 52 10 "－) 残り3個×２０=  60"
expect 52 11 "━━━━━━━━━━━━"
expect 65 12 "合計= -20"
expect 51 13 "得点＝合計×倍率 7=-140"
expect 58 5 "SCORE  -140 点"
expect 6 3 "□  □  □□"
expect 6 4 "□□□□□□"
state after.json
hold SHIFT
press ESC
S
"$torva" --frontend=headless --seed=7 --script=turn.txt > out.txt 2> err.txt; check "turn script" 0 $?
[ -s err.txt ] && cat err.txt
check "cells dealt" 361 "$(field_cells dealt.json | grep -vc '^0$')"
check "no other code dealt" "" "$(field_cells dealt.json | grep -v '^[124]$')"
grep -q '"score":-140' after.json; check "score after the turn" 0 $?
grep -q '"cleared_marks":\[\[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\],\[0,1,0,1,0,1,0' after.json
check "the white position's cells marked" 0 $?

# Nobody plays: the 60th second ends at tick 6060 with the box on row 13.
cat > timeout.txt <<'S'
until "game start."
type "x"
until "TIME="
wait 6060
expect 60 7 "TIME=  1"
screen before.txt
wait 1
expect 60 7 "TIME=  0"
expect 26 13 "    ＴＩＭＥ　ＯＶＥＲ！    "
expect 26 12 "                            "
expect 26 14 "                            "
S
"$torva" --frontend=headless --seed=7 --script=timeout.txt > out.txt 2> err.txt; check "time-over script" 0 $?
[ -s err.txt ] && cat err.txt
grep -q "ＴＩＭＥ" before.txt; check "no box before tick 6060" 1 $?

# The fourth stage: 36 holes, always the same ones, and 500 seconds.
cat > holes.txt <<'S'
until "game start."
expect 61 4 "STAGE  4"
expect 8 4 "　"
expect 38 19 "　"
state holes.json
type "x"
until "TIME="
expect 60 7 "TIME=500"
S
"$torva" --frontend=headless --seed=11 --script=holes.txt /T4 > out.txt 2> err.txt; check "fourth stage script" 0 $?
[ -s err.txt ] && cat err.txt
check "holes" 36 "$(field_cells holes.json | grep -c '^0$')"

exit $fail
