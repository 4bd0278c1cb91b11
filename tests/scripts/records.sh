#!/bin/bash
# The player's records as the program keeps them: a game that ends by its own
# ways is counted and the records it broke follow the farewell line on
# standard error; games closed mid-way, training and scripted runs without
# TORVA_KEEP_RECORDS count nothing; a damaged file is kept aside. And a bot's
# whole game, to ALL CLEAR, gives its turns per stage.
set -u
torva=$(realpath "$1")
bot=$(realpath "$(dirname "$0")/../tools/bot.py")
source "$(dirname "$0")/../support/check.sh"
export XDG_STATE_HOME=$tmp/state
file=$XDG_STATE_HOME/torva/records
farewell_en="See you again, TORVA. (^^)"

# Sleeps through the first round and answers "n" at the retry.
printf 'until "start."\npress X\nuntil "(y/n)" 20000\ntype "n"\nwait 100\n' > lose.script
play() { "$torva" --frontend=headless --seed=5 --script=lose.script "$@" > out.txt 2> err.txt; }

TORVA_KEEP_RECORDS=1 play --lang=en
check "a lost game ends as ever" "0 $farewell_en" "$? $(cat out.txt)"
check "its records, one line each" "torva: new record (/T1): stage 1 lost with 0 points reached, the first
torva: new record (/T1): furthest reached: stage 1, the first" "$(cat err.txt)"
check "the file" "torva-records 1
t1 games 1
t1 all-clears 0
t1 furthest 1
t1 stage-1 best-lost 0" "$(grep -v '^#' "$file")"

TORVA_KEEP_RECORDS=1 play
check "as good again breaks nothing" "0 " "$? $(cat err.txt)"
check "but is a game played" "t1 games 2" "$(grep 'games' "$file")"
TORVA_KEEP_RECORDS=1 play /T2
check "in Japanese, in the table of its start" "torva: 新記録（/T2）：2面で負けた時の最高点 0点（初めて）
torva: 新記録（/T2）：最も先の面 2面（初めて）" "$(cat err.txt)"

cp "$file" before
play
check "a scripted run keeps none unless asked" "0 " "$? $(cat err.txt)"
printf 'until "start."\npress X\nwait 500\n' > closed.script
TORVA_KEEP_RECORDS=1 "$torva" --frontend=headless --script=closed.script > /dev/null 2> err.txt
check "nor a game closed mid-round" "0 " "$? $(cat err.txt)"
# SHIFT+ESC in a round: a game's own end.
printf 'until "start."\npress X\nwait 300\nhold SHIFT\npress ESC\nwait 100\n' > quit.script
TORVA_KEEP_RECORDS=1 "$torva" --frontend=headless --script=quit.script /T > out.txt 2> err.txt
check "nor training" "0 じゃ　また、ＴＯＲＶＡ。(^^) " "$? $(cat out.txt) $(cat err.txt)"
check "the file as it was" "" "$(cmp before "$file" 2>&1)"

check "--records" "TORVA records ($file)

Begun at stage 1 (no stage option, or /T1)
  2 games, 0 ALL CLEAR, furthest: stage 1
  stage    fewest turns  least time  best score lost
  stage 1  -             -           0

Begun at stage 2 (/T2)
  1 games, 0 ALL CLEAR, furthest: stage 2
  stage    fewest turns  least time  best score lost
  stage 2  -             -           0" "$("$torva" --records --lang=en)"

# Damaged: said, kept aside whole, new records begun.
printf 'torva-records 1\nt1 games many\n' > "$file"
"$torva" --records > /dev/null 2> err.txt
check "--records of a damaged file" "1 torva: $file: damaged (line 2: not a record); the next game counted puts it aside" \
  "$? $(cat err.txt)"
TORVA_KEEP_RECORDS=1 play --lang=en
aside=$(ls "$XDG_STATE_HOME"/torva/records.damaged-*)
check "one line says so" "torva: $file: damaged (line 2: not a record); kept as $aside, and new records begun" \
  "$(head -1 err.txt)"
check "kept aside whole" "$(printf 'torva-records 1\nt1 games many')" "$(cat "$aside")"
check "new records with this game" "t1 games 1" "$(grep 'games' "$file")"

# A bot's game to ALL CLEAR, one round a stage: its turns are the fewest.
rm -rf "$XDG_STATE_HOME"
TORVA_KEEP_RECORDS=1 python3 "$bot" "$torva" --seed=1 > bot.txt 2>&1
check "the bot's game" 0 $?
turns=$(sed -n 's/^seed 1 stage \([1-4]\): *\([0-9]*\) turns.*/t1 stage-\1 fewest-turns \2/p' bot.txt)
check "fewest turns per stage" "$turns" "$(grep fewest-turns "$file")"
check "ALL CLEAR and the furthest stage" "t1 all-clears 1
t1 furthest 4" "$(grep -E 'all-clears|furthest' "$file")"
check "a time for each stage" 4 "$(grep -c 'least-time [1-9]' "$file")"
exit $fail
