#!/bin/bash
# Journals and --resume, headlessly: a game's journal (--journal) cut at
# every line resumes to the state its uncut run had at that point, and the
# resumed game keeps the journal on as it was; a journal cut mid-line, of
# another version, tampered with or naming no seed is handled as each should be.
# Usage: resume.sh TORVA_BINARY SOURCE_DIR
set -u
bin=$(realpath "$1")
. "$2/tests/support/check.sh"

# Two turns of seed 7, the first scoring, and a key after them.
{
  printf 'until "game start."\npress X\nuntil "TIME="\n'
  for k in SPACE RIGHT RIGHT SPACE RIGHT RIGHT SPACE RETURN; do printf 'press %s\nwait 12\n' $k; done
  printf 'wait 80\n'
  for k in DOWN SPACE DOWN SPACE RETURN; do printf 'press %s\nwait 12\n' $k; done
  printf 'wait 80\npress LEFT\nwait 20\n'
} > play.script
"$bin" --frontend=headless --seed=7 --script=play.script --journal=game.journal --record=game.rec > /dev/null
check "a run with --journal and --record" 0 $?
# The journal is the recording with the score checked where it changed.
check "the journal less its checks is the recording" "$(grep -v '^expect ' game.rec)" "$(grep -v '^expect ' game.journal)"
checks=$(grep -c '^expect [0-9]* [0-9]* "SCORE' game.journal)
[ "$checks" -ge 2 ] || { echo "FAIL: the journal checks the score $checks times"; fail=1; }
"$bin" --frontend=headless --script=game.journal > /dev/null 2>&1
check "the whole journal replays, its checks passing" 0 $?

echo 'state resumed.json' > dump.script
lines=$(wc -l < game.journal)
bad=0
for ((n = 3; n <= lines; n++)); do
  head -n "$n" game.journal > cut.journal
  # The uncut run at that point: the same lines played as a script.
  { cat cut.journal; echo 'state direct.json'; } > direct.script
  "$bin" --frontend=headless --script=direct.script > /dev/null 2>&1
  rm -f resumed.json
  "$bin" --frontend=headless --resume=cut.journal --script=dump.script --journal=again.journal > /dev/null 2> resume.err
  status=$?
  if [ "$status" != 0 ] || ! cmp -s direct.json resumed.json; then
    echo "FAIL: cut after line $n: status $status, $(cat resume.err)"
    bad=1
  fi
  # The resumed game's journal holds the old one's lines as they were (to
  # its last wait, which goes on as long as the new game does).
  old=$(grep -v '^#' cut.journal | sed '${/^wait /d}')
  if [ "$(grep -v '^#' again.journal | head -n "$(printf '%s\n' "$old" | grep -c .)")" != "$old" ]; then
    echo "FAIL: cut after line $n: the resumed game's journal does not begin with the old one"
    bad=1
  fi
done
check "cut at each of lines 3..$lines: resumed to the uncut run's state" 0 $bad

# A line cut mid-way (a crash mid-write) is left out, and said.
half=$((lines / 2))
head -n "$half" game.journal > whole.journal
{ cat whole.journal; printf 'hold SP'; } > mid.journal
"$bin" --frontend=headless --resume=whole.journal --script=dump.script > /dev/null 2>&1 && mv resumed.json whole.json
"$bin" --frontend=headless --resume=mid.journal --script=dump.script > /dev/null 2> mid.err
check "a journal cut mid-line: resumed" 0 $?
check "a journal cut mid-line: to its last whole line" "$(cat whole.json)" "$(cat resumed.json)"
check "a journal cut mid-line: said" "torva: mid.journal: cut short; resumed from its last whole line" "$(cat mid.err)"

# Refused, each with one line: (file, status, the line's words).
first_check=$(grep -n '^expect .*SCORE  -' game.journal | head -n 1 | cut -d: -f1)
head -n "$first_check" game.journal | grep -v 'RETURN' > tampered.journal
sed 's/^# TORVA [^,]*,/# TORVA 0.0.1,/' game.journal > other.journal
grep -v '^seed ' game.journal > noseed.journal
printf 'seed 7\nhold X\n' > nohead.journal
{ head -n 3 game.journal; echo 'wait 99999999'; } > long.journal
{ cat whole.journal; echo 'shot /tmp/nothing.png'; } > writes.journal
while read -r file status words; do
  "$bin" --frontend=headless --resume="$file" --script=dump.script > /dev/null 2> refused.err
  check "$file: refused" "$status" $?
  grep -q -- "$words" refused.err || { echo "FAIL: $file: the refusal does not say \"$words\": $(cat refused.err)"; fail=1; }
done <<'EOF'
tampered.journal 3 SCORE  -140 点": not there
other.journal 2 kept by TORVA 0.0.1, not by this
noseed.journal 2 no journal of a game
nohead.journal 2 no journal of a game
long.journal 3 the journal runs past 8640000 ticks
writes.journal 2 a replay writes no files
EOF
"$bin" --frontend=headless --resume=game.journal --replay=game.rec > /dev/null 2> both.err
check "--resume with --replay: refused" 2 $?

exit $fail
