#!/bin/bash
# The journal in a real terminal (tmux): a turn played, then the terminal
# hung up (the tmux server killed). The journal is left; --resume in the
# terminal and headless bring the game to the state it had when the
# terminal went, and the resumed game shows it. SHIFT+ESC in it removes
# the journal.
# Usage: journal_terminal.sh TORVA_BINARY SOURCE_DIR
set -u
bin=$(realpath "$1")
source "$(dirname "$0")/../support/tmux_setup.sh"
export XDG_STATE_HOME=$dir/state
journal=$XDG_STATE_HOME/torva/journal
# A terminal of 80 x 25 running torva with arguments "$@".
start() {
  tm_start
  tm new-session -d -s game -x 80 -y 25 "'$bin' --frontend=terminal $*; echo EXIT=\$?; exec sleep 600" ||
    fail "tmux did not start"
}
# The state JSON of file $1 on one line, as a recording notes it.
one_line() { tr '\n' ' ' < "$1" | sed 's/ *$//'; }
noted() { sed -n 's/^# state at the last input: //p' "$1"; }

cd "$dir" || exit 1
start --seed=1 --record="$dir/played.rec"
wait_for game "game start."
keys game x
wait_for game "TIME= 60"
keys game Space Right Right Space Right Right Space Enter
wait_for game "合計="
sleep 0.5
score_line=$(tm capture-pane -p -t game | grep -o 'SCORE *-*[0-9]* 点')
[ -n "$score_line" ] || fail "no score after the turn"
pid=$(game_pid game)
# The hang-up: the terminal goes with its server.
tm_kill
for ((i = 0; i < 100; i++)); do procs_alive "$pid" || break; sleep 0.1; done
procs_alive "$pid" && fail "the game outlived its terminal"
[ -s "$journal" ] || fail "no journal left after the hang-up"
grep -q '^expect [0-9]* [0-9]* "SCORE' "$journal" || fail "the journal holds no check of the turn"
when_left=$(noted played.rec)
[ -n "$when_left" ] || fail "the recording noted no state"

# Headless and in the terminal, from copies: the state at the hang-up.
cp "$journal" head.journal
cp "$journal" term.journal
echo 'state head.json' > head.script
"$bin" --frontend=headless --resume=head.journal --script=head.script > /dev/null 2> head.err ||
  fail "the headless resume failed: $(cat head.err)"
[ "$(one_line head.json)" = "$when_left" ] || fail "headless, the resumed game is not the one left"
echo "state $dir/term.json" > term.script
start --resume="$dir/term.journal" --script="$dir/term.script"
wait_for game "EXIT=0" 100
[ "$(one_line term.json)" = "$when_left" ] || fail "in the terminal, the resumed game is not the one left"
tm_kill

# The player's own resume shows the game as it was, and SHIFT+ESC ends it.
start --resume
wait_for game "$score_line"
tm capture-pane -p -t game | grep -qF "STAGE  1" || fail "the resumed game shows no stage"
shift_esc game
wait_for game "EXIT=0" 100
[ -e "$journal" ] && fail "the journal outlived SHIFT+ESC"
echo "ok: a game hung up resumes in the terminal and headless; SHIFT+ESC ends its journal"
exit 0
