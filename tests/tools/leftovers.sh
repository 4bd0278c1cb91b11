#!/bin/bash
# Fails when a process the test suite started is still running at its end.
# The suite marks what it starts with TORVA_TEST_SUITE=MARK in the
# environment (CTest sets it for every test; a make target may export it),
# so copies of the suite run by others at the same time are never seen.
# Each one found is named, then ended by its process id.
# Usage: leftovers.sh MARK [SECONDS to let the last ones end, 3]
set -u
mark=${1:?usage: leftovers.sh MARK [SECONDS]}
grace=${2:-3}

# PPid of process $1, read without starting a process.
parent() {
  local key value
  while read -r key value; do
    [ "$key" = PPid: ] && { echo "$value"; return; }
  done < "/proc/$1/status" 2> /dev/null
}
# This script and the ones that started it may carry the mark themselves.
own=" $$ "
p=$$
while [ "$p" -gt 1 ] 2>/dev/null; do
  p=$(parent "$p")
  [ -n "$p" ] || break
  own+="$p "
done

# One grep over every environment: a process per candidate would make the
# scan itself take seconds on a busy machine. Zombies have no environment
# left; a process of another user is not readable.
marked() {
  local env pid ppid
  for env in $(grep -lzxF "TORVA_TEST_SUITE=$mark" /proc/[0-9]*/environ 2> /dev/null); do
    pid=${env#/proc/}
    pid=${pid%/environ}
    [[ $own == *" $pid "* || $pid == "$BASHPID" ]] && continue
    # Not this script's own subshells and pipes.
    ppid=$(parent "$pid")
    [[ -z $ppid || $ppid == "$$" || $ppid == "$BASHPID" ]] && continue
    echo "$pid"
  done
}

left=$(marked)
for ((i = 0; i < grace * 10 && ${#left} > 0; i++)); do
  sleep 0.1
  left=$(marked)
done
[ -z "$left" ] && exit 0
echo "FAIL: processes the test suite started are still running:" >&2
for pid in $left; do
  echo "  $pid $(tr '\0' ' ' 2>/dev/null < "/proc/$pid/cmdline")" >&2
done
for pid in $left; do kill -KILL "$pid" 2>/dev/null; done
exit 1
