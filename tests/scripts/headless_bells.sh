#!/bin/bash
# The bells in the state: a round's clock beeps at the ticks its rules give.
set -u
torva=$1
source "$(dirname "$0")/../support/check.sh"

# A 60-second round left to run out. The clock goes down one second at the
# first tick past its deadline (100 ticks on), so second k ends at tick
# 101 k; it beeps at every multiple of 30 seconds left and at each of the
# last five.
expected=""
for ((k = 1; k < 60; k++)); do
  left=$((60 - k))
  if ((left % 30 == 0 || left < 6)); then expected="$expected,$((101 * k))"; fi
done
cat > round.txt <<'S'
until "game start."
press RETURN
until "TIME= 60"
state before.json
wait 6200
state after.json
S
"$torva" --frontend=headless --seed=3 --script=round.txt > /dev/null 2>&1; check "round run" 0 $?
# A number, or an array's numbers with commas.
field() { grep -o "\"$1\":\(\[[^]]*\|[0-9]*\)" "$2" | sed 's/^[^:]*://; s/^\[//'; }
before=$(field bells before.json)
after=$(field bells after.json)
check "bells rung by the clock" 6 "$((after - before))"
check "the clock's bells, oldest first" "${expected#,}" "$(field bell_ticks after.json | tr ',' '\n' | tail -6 | paste -sd,)"
check "bells before the round are kept" "$(field bell_ticks before.json)" \
  "$(field bell_ticks after.json | tr ',' '\n' | head -"$before" | paste -sd,)"
exit $fail
