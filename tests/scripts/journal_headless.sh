#!/bin/bash
# The journal, headless: a scripted run with --journal keeps the game as a
# recording with a check of the score after each confirmed turn; cut after
# any line (and within the next), --resume brings the game to the state
# the run had there, and says when the file was cut. A journal from
# another version, or one that is no game of ours, is refused in one line,
# kept aside under a new name, and a new game starts. Headless runs keep
# no journal unless asked; the game's own ending removes it.
# Usage: journal_headless.sh TORVA_BINARY SOURCE_DIR
set -u
bin=$(realpath "$1")
. "$2/tests/support/check.sh"
. "$2/tests/support/turn_script.sh"
export XDG_STATE_HOME=$tmp/state

{
  script_round_start
  script_turn
  script_reckoned
  printf 'press DOWN\n%.0s' 1 2 3 4
  script_turn
  printf '%s\n' 'wait 150' 'state whole.json'
} > play.script
"$bin" --frontend=headless --seed=11 --script=play.script --journal=j.txt > /dev/null 2> err.txt
check "a scripted run with --journal: status" 0 $?
check "a scripted run with --journal: nothing said" "" "$(cat err.txt)"
[ -e "$XDG_STATE_HOME" ] && { echo "FAIL: a headless run made the state directory"; fail=1; }
check "the journal checks the score after each confirmed turn" 2 "$(grep -c '^expect [0-9]* [0-9]* "SCORE' j.txt)"
check "and notes the stage" 2 "$(grep -c '^# stage 1, score ' j.txt)"
grep -q '^# final score' j.txt && { echo "FAIL: a game left holds a final score"; fail=1; }

# The state a resume of journal $1 reaches, into $2; its standard error in $2.err.
resumed() {
  printf 'state %s\n' "$2" > resume.script
  "$bin" --frontend=headless --resume="$1" --script=resume.script > /dev/null 2> "$2.err"
}
before=$(md5sum < j.txt)
resumed j.txt got.json
check "the whole journal resumes: status" 0 $?
cmp -s whole.json got.json || { echo "FAIL: the whole journal resumes to another state"; fail=1; }
check "the whole journal resumes: nothing said" "" "$(cat got.json.err)"
check "a headless resume leaves the journal as it was" "$before" "$(md5sum < j.txt)"

# ---- cut after each line from the deal on, whole and with a part of the
# next line after it: the state of the run there.
lines=$(wc -l < j.txt)
first=$(grep -n '^seed ' j.txt | cut -d: -f1)
for ((k = first; k <= lines; k++)); do
  head -n "$k" j.txt > upto.script
  printf 'state want.json\n' >> upto.script
  "$bin" --frontend=headless --script=upto.script > /dev/null 2>&1 ||
    { echo "FAIL: line $k: the run of the lines up to it failed"; fail=1; continue; }
  next=$(sed -n "$((k + 1))p" j.txt)
  for part in whole cut; do
    head -n "$k" j.txt > cut.txt
    [ "$part" = cut ] && printf '%s' "${next:0:$(((${#next} + 1) / 2))}" >> cut.txt
    [ "$part" = cut ] && [ -z "$next" ] && printf 'wai' >> cut.txt
    resumed cut.txt got.json
    status=$?
    if [ $status -ne 0 ] || ! cmp -s want.json got.json; then
      echo "FAIL: cut after line $k ($part): status $status, or another state: $(cat got.json.err)"
      fail=1
    fi
    said=$(grep -c 'was cut short; the game goes on from its last whole line' got.json.err)
    check "cut after line $k ($part): said" "$([ "$part" = cut ] && echo 1 || echo 0)" "$said"
  done
done

# ---- refused: one line, kept aside (never over another), a new game
cp j.txt good.txt
while IFS='|' read -r what edit; do
  rm -f bad.txt bad.txt.refused*
  case $edit in
    sed:*) sed "${edit#sed:}" good.txt > bad.txt ;;
    add:*) { cat good.txt; printf '%s\n' "${edit#add:}"; } > bad.txt ;;
    noise) head -c 3000 /dev/urandom > bad.txt ;;
    long) { cat good.txt; for i in $(seq 12); do echo 'wait 1000000000'; done; } > bad.txt ;;
  esac
  cp bad.txt before.txt
  echo old > bad.txt.refused
  printf 'state new.json\n' > resume.script
  "$bin" --frontend=headless --seed=5 --resume=bad.txt --script=resume.script > /dev/null 2> err.txt
  check "$what: status" 0 $?
  check "$what: one line" 1 "$(wc -l < err.txt)"
  grep -q "^torva: $tmp/bad.txt cannot be resumed (.*); kept as $tmp/bad.txt.refused.2; a new game starts$" err.txt ||
    { echo "FAIL: $what: said otherwise: $(cat err.txt)"; fail=1; }
  [ -e bad.txt ] && { echo "FAIL: $what: left in place"; fail=1; }
  cmp -s before.txt bad.txt.refused.2 || { echo "FAIL: $what: not kept as it was"; fail=1; }
  check "$what: the name taken is kept" old "$(cat bad.txt.refused)"
  grep -q '"score":0,' new.json || { echo "FAIL: $what: no new game"; fail=1; }
done <<'CASES'
another version|sed:1s/^# TORVA [^,]*/# TORVA 0.0.1/
a score check changed|sed:0,/^expect/s/\(SCORE *\)-*[0-9]*/\1 999/
another deal|sed:s/^seed .*/seed 12/
a line that writes a file|add:screen out.txt
a state written|add:state out.json
a shot written|add:shot out.png
an unknown command|add:format c:
a wait on the screen|add:until "never shown" 1000000000
a key pressed as a script does|add:press SPACE
an end of its own|add:end
a game that has ended|add:# final score: 0
longer than a game|long
no journal at all|noise
CASES
[ -e out.txt ] || [ -e out.json ] || [ -e out.png ] && { echo "FAIL: a refused journal wrote a file"; fail=1; }

# ---- where it lives; when it goes
printf 'state none.json\n' > resume.script
"$bin" --frontend=headless --resume --script=resume.script > /dev/null 2> err.txt
check "nothing to resume: status" 0 $?
check "nothing to resume: said" "torva: no game left in $XDG_STATE_HOME/torva/journal; a new game starts" "$(cat err.txt)"
check "nothing to resume: the state directory is made private" 700 "$(stat -c %a "$XDG_STATE_HOME/torva")"
cp good.txt "$XDG_STATE_HOME/torva/journal"
"$bin" --frontend=headless --resume --script=resume.script > /dev/null 2> err.txt
check "the default journal resumes: status" 0 $?
cmp -s whole.json none.json || { echo "FAIL: the default journal resumes to another state"; fail=1; }
# Named at start-up by a live front-end (the terminal cannot start here).
touch -d '2026-03-04 05:06' "$XDG_STATE_HOME/torva/journal"
"$bin" --frontend=terminal < /dev/null > /dev/null 2> err.txt
check "a left game is named at start-up" \
  "torva: a game left on 2026-03-04 05:06 at stage 1: torva --resume continues it" "$(head -n 1 err.txt)"

# One game a journal: while a run plays it (waiting here on its standard
# input), a second keeps none and does not resume it.
mkfifo held
"$bin" --frontend=headless --seed=11 --journal=busy.txt --script=- < held > /dev/null 2>&1 &
holder=$!
exec 3> held
printf 'until "game start."\npress X\n' >&3
for _ in $(seq 100); do [ -s busy.txt ] && break; sleep 0.1; done
cp busy.txt busy.before
"$bin" --frontend=headless --seed=3 --journal=busy.txt --script=play.script > /dev/null 2> err.txt
check "a second game on a journal in play: status" 0 $?
check "a second game on a journal in play: said" \
  "torva: another torva is playing the game in $tmp/busy.txt; this game keeps no journal" "$(cat err.txt)"
"$bin" --frontend=headless --journal=busy.txt --resume=busy.txt --script=resume.script > /dev/null 2> err.txt
check "resuming a journal in play: said" \
  "torva: another torva is playing the game in $tmp/busy.txt; this game keeps no journal
torva: $tmp/busy.txt is being played; a new game starts" "$(cat err.txt)"
cmp -s busy.txt busy.before || { echo "FAIL: the journal in play was written by another game"; fail=1; }
exec 3>&-
procs_stop $holder

{ cat play.script; printf 'hold SHIFT\npress ESC\n'; } > quit.script
"$bin" --frontend=headless --seed=11 --script=quit.script --journal=q.txt --record=q.rec > /dev/null 2>&1
check "SHIFT+ESC: status" 0 $?
[ -e q.txt ] && { echo "FAIL: the journal outlived SHIFT+ESC"; fail=1; }
# Cut by a crash after the keys that ended it: its resume ends the game
# again, and the journal with it.
grep -v '^# final score' q.rec > ended.txt
printf 'state ended.json\n' > resume.script
"$bin" --frontend=headless --resume=ended.txt --journal=ended.txt --script=resume.script > /dev/null 2> err.txt
check "a journal that ends the game: status" 0 $?
check "a journal that ends the game: nothing said" "" "$(cat err.txt)"
[ -e ended.json ] && { echo "FAIL: the game went on after its own end"; fail=1; }
[ -e ended.txt ] && { echo "FAIL: the journal outlived the end it holds"; fail=1; }
exit $fail
