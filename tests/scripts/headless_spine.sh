#!/bin/bash
# The scripted headless run, from the outside: options, exit statuses, the
# standard-input protocol, the prompt and the way out.
set -u
torva=$1
source "$(dirname "$0")/../support/check.sh"

# The prompt, then SHIFT+ESC: the farewell line on standard output, status 0.
cat > quit.txt <<'S'
until "game start."
expect 54 8 "Hit ESC key to"
expect 60 9 "reset blocks."
expect 54 11 "Hit OTHER key to"
screen prompt.txt
state state.json
shot prompt.png
hold SHIFT
press ESC
S
out=$("$torva" --frontend=headless --seed=7 --script=quit.txt 2>err.txt); status=$?
check "quit status" 0 "$status"
check "farewell line" "じゃ　また、ＴＯＲＶＡ。(^^)" "$(printf '%s\n' "$out" | tail -1)"
check "prompt row 8 colours" "66662226666666" "$(sed -n 35p prompt.txt | cut -c55-68)"
check "screen dump lines" 51 "$(wc -l < prompt.txt)"
check "dump separator" "--" "$(sed -n 26p prompt.txt)"
grep -q '"graphics_on":true' state.json; check "state graphics_on" 0 $?
grep -q '"board":\[\[0,0' state.json; check "state board" 0 $?
check "shot is a PNG" "PNG" "$(head -c 4 prompt.png | tail -c 3)"

# ESC alone deals again and the prompt stays.
printf 'until "game start."\npress ESC\nwait 20\nexpect 60 12 "game start."\npress ESC\nwait 20\nexpect 60 12 "game start."\n' > esc.txt
"$torva" --frontend=headless --script=esc.txt > /dev/null 2>&1; check "ESC keeps the prompt" 0 $?

# Errors: a bad option or script line stops before anything starts.
"$torva" --frobnicate > out.txt 2> err.txt; check "unknown option status" 2 $?
grep -q -- "--frobnicate" err.txt; check "unknown option named" 0 $?
check "unknown option prints nothing else" 1 "$(wc -l < err.txt)"
printf 'wait 5\njump 3\n' > bad.txt
"$torva" --frontend=headless --script=bad.txt > out.txt 2> err.txt; check "bad script status" 2 $?
grep -q "bad.txt:2" err.txt; check "bad script line named" 0 $?
check "nothing started" "" "$(cat out.txt)"
printf 'press NOSUCHKEY\n' > badkey.txt
"$torva" --frontend=headless --script=badkey.txt > /dev/null 2>&1; check "unknown key status" 2 $?

# Scripts that cannot be read or are too large: one line naming them, status
# 2, nothing started.
mkdir adir
head -c 70000 /dev/zero | tr '\0' x > long.txt; echo >> long.txt
{ printf '#'; head -c 65535 /dev/zero | tr '\0' x; printf '\nend\n'; } > longest.txt
yes 'wait 1' | head -c 17M > big.txt
while IFS='|' read -r what script message; do
  "$torva" --frontend=headless --script="$script" > out.txt 2> err.txt; status=$?
  check "$what: status" 2 "$status"
  check "$what: message" "torva: $message" "$(cat err.txt)"
  check "$what: nothing started" "" "$(cat out.txt)"
done <<CASES
a directory|adir/.|script $PWD/adir is a directory
a file that is not there|./none/../none.txt|cannot read script $PWD/none.txt: No such file or directory
a read that fails|/proc/self/mem|cannot read script /proc/self/mem: Input/output error
an endless file|/dev/zero|script /dev/zero is larger than 16 MiB
a file over 16 MiB|big.txt|script $PWD/big.txt is larger than 16 MiB
a line over 64 KiB|long.txt|$PWD/long.txt:1: a line longer than 64 KiB
CASES
"$torva" --frontend=headless --script=longest.txt > /dev/null 2>&1; check "a line of 64 KiB runs" 0 $?
proto=$({ printf 'wait 1\n'; cat long.txt; printf 'wait 1\n'; } | "$torva" --frontend=headless --script=- 2> err.txt); status=$?
check "standard input, a line over 64 KiB: status" 2 "$status"
check "standard input, a line over 64 KiB: answers" "ok|error: line 2 is longer than 64 KiB" "$(printf '%s\n' "$proto" | paste -sd'|')"
check "standard input, a line over 64 KiB: message" "torva: standard input: line 2 is longer than 64 KiB" "$(cat err.txt)"
rm -f big.txt

# A failed expect or until: status 3 and the row as it stands.
printf 'until "game start."\nexpect 0 0 "nothing"\n' > expect.txt
"$torva" --frontend=headless --script=expect.txt > /dev/null 2> err.txt; check "failed expect status" 3 $?
grep -q "^error: 2: " err.txt; check "failed expect message" 0 $?
printf 'until "never there" 50\n' > until.txt
"$torva" --frontend=headless --script=until.txt > /dev/null 2> err.txt; check "failed until status" 3 $?

# A file a script cannot write: status 3, named in full and without control codes.
while IFS='|' read -r what command message; do
  printf '%s\n' "$command" > write.txt
  "$torva" --frontend=headless --script=write.txt > /dev/null 2> err.txt; check "$what: status" 3 $?
  check "$what: message" "error: 1: $message" "$(cat err.txt)"
done <<CASES
a shot into no directory|shot ./x/../nodir/a.png|$PWD/nodir/a.png: No such file or directory
a screen into no directory|screen nodir/$(printf '\033')[2J.txt|cannot write $PWD/nodir/\x1b[2J.txt
CASES

# A run that never ends stops at --max-ticks with status 4.
printf 'wait 100000\n' > long.txt
"$torva" --frontend=headless --max-ticks=500 --script=long.txt > /dev/null 2>&1; check "max ticks status" 4 $?

# A script file's dumps to standard output are gathered, yet into one file
# with standard error everything stands in the order it was written: the
# dumps, then the failure, then the row it shows; at --max-ticks the same.
printf 'until "game start."\nstate -\nscreen -\nexpect 0 0 "zz"\n' > order.txt
"$torva" --frontend=headless --script=order.txt > order.out 2>&1; check "merged order: status" 3 $?
check "merged order: lines" "1 27 53 54" "$(grep -n -e '^{"board"' -e '^--$' -e '^error: 4:' -e '^row 0:' order.out | cut -d: -f1 | tr '\n' ' ' | sed 's/ $//')"
printf 'state -\nwait 100000\n' > order_long.txt
"$torva" --frontend=headless --max-ticks=500 --script=order_long.txt > order.out 2>&1; check "merged order at max ticks: status" 4 $?
check "merged order at max ticks" "1 2" "$(grep -n -e '^{"board"' -e '^error: the run reached' order.out | cut -d: -f1 | tr '\n' ' ' | sed 's/ $//')"

# The standard-input protocol: one line per command.
proto=$(printf 'until "game start."\nwait 3\nstate -\nhold SHIFT\npress ESC\n' | "$torva" --frontend=headless --script=- 2>/dev/null)
check "protocol first lines" "ok ok" "$(printf '%s\n' "$proto" | head -2 | tr '\n' ' ' | sed 's/ $//')"
printf '%s\n' "$proto" | sed -n 3p | grep -q '^{"board"'; check "protocol state before ok" 0 $?
check "protocol ok after state" "ok" "$(printf '%s\n' "$proto" | sed -n 4p)"

# A shell (HOME) that prints: nothing of it enters the protocol, one answer a command.
printf '#!/bin/sh\necho out; echo err >&2; echo ran > ran.txt\n' > printing.sh; chmod +x printing.sh
proto=$(printf 'until "game start."\npress X\nuntil "TIME= 60"\npress HOME 10\nwait 20\nhold SHIFT\npress ESC\n' |
        COMSPEC=$PWD/printing.sh "$torva" --frontend=headless --seed=3 --script=- 2>err.txt)
check "a printing child leaves one answer a command" "ok ok ok ok ok ok" "$(printf '%s\n' "$proto" | head -6 | tr '\n' ' ' | sed 's/ $//')"
check "a printing child: then the farewell" "じゃ　また、ＴＯＲＶＡ。(^^)" "$(printf '%s\n' "$proto" | sed -n 7p)"
check "a printing child writes nothing on standard error" "" "$(cat err.txt)"
check "the child ran" "ran" "$(cat ran.txt 2>/dev/null)"
"$torva" --help > out.txt; check "help status" 0 $?
grep -q -- "--max-ticks" out.txt; check "help lists options" 0 $?
exit $fail
