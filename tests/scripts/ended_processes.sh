#!/bin/bash
# What tests/tools/procs.sh promises the other scripts: a script that fails
# has ended what it started in the background, and waited for it, by the
# time it returns; a tmux server, its panes' programs and an Xvfb are ended
# by their process ids and are gone when the call returns. The suite's
# cleanup test names a process that still carries its mark and ends it.
# Usage: ended_processes.sh TORVA_BINARY SOURCE_DIR
set -u
src=$(realpath "$2")
source "$src/tests/support/check.sh"
gone() { for p in "$@"; do procs_alive "$p" && { echo "$p runs"; return; }; done; echo gone; }

# A script that fails half-way, with a job that ignores SIGTERM.
cat > failing.sh <<'EOS'
source "$TEST_PROCS"
sleep 300 &
echo $! > jobs.txt
(trap '' TERM; exec sleep 300) &
echo $! >> jobs.txt
sleep 0.2
exit 3
EOS
bash failing.sh; check "a failing script: its status" 3 $?
check "a failing script: its jobs" gone "$(gone $(cat jobs.txt))"

need tmux Xvfb xauth xdpyinfo
sock=$tmp/tmux.sock
tmux -S "$sock" -f /dev/null new-session -d -s a "sleep 300"
tmux -S "$sock" new-window -t a "sleep 300; sleep 300"
sleep 0.3
pids=$(procs_tmux "$sock")
# The server, two panes and the program the second one's shell runs.
check "tmux: server, panes and their programs" 4 "$(echo $pids | wc -w)"
procs_end_tmux "$sock"
check "tmux: all ended" gone "$(gone $pids)"

cat > xvfb.sh <<'EOS'
source "$TEST_PROCS"
procs_xvfb "$PWD" 320x200x24 || exit 1
echo "${procs_pids[-1]}" > xvfb.txt
xdpyinfo > /dev/null
EOS
bash xvfb.sh
check "Xvfb: started, reachable with its cookie" 0 $?
check "Xvfb: ended with the script" gone "$(gone $(cat xvfb.txt))"

TORVA_TEST_SUITE=$tmp/mark sleep 300 &
left=$!
bash "$src/tests/tools/leftovers.sh" "$tmp/mark" 0 2> left.txt
check "leftovers: a marked process fails" 1 $?
check "leftovers: it is named" 1 "$(grep -c "^  $left sleep 300" left.txt)"
wait "$left"
check "leftovers: and ended" 137 $?
bash "$src/tests/tools/leftovers.sh" "$tmp/mark" 0
check "leftovers: nothing left" 0 $?
exit $fail
