#!/bin/bash
# The terminal front-end in a real terminal: tmux of 80 x 25. A round is
# started, played and ended with keys as a player types them; the screen
# must stand as the headless run of the same keys has it, and the terminal
# must be given back (stty settings, cursor shown, alternate screen left,
# keypad mode off, autowrap on) however the program ends: quit, SIGTERM, a
# crash, Ctrl+C and Ctrl+\ as keys, and every signal of the table. A window
# too small asks to be enlarged and the game comes back when it is. A shell
# killed or stopped from outside gives the terminal back and play goes on,
# and the farewell after it stands on a line of its own. Recorded or
# replayed, the game pauses and ends the same way; gone with its terminal,
# it ends.
# Usage: terminal_tmux.sh TORVA_BINARY SOURCE_DIR
set -u
bin=$1
source "$(dirname "$0")/../support/tmux_setup.sh"
source "$(dirname "$0")/../support/turn_script.sh"

# The pane's modes: "cursor alternate keypad autowrap"; a shell has "1 0 0 1".
modes() { tm display -p -t "$1" '#{cursor_flag} #{alternate_on} #{keypad_flag} #{wrap_flag}'; }
# Waits for the program in session S to end with STATUS (a pattern), then
# prints the pane's modes as it left them.
modes_after_exit() {
  local s=$1 status=$2
  wait_for "$s" "EXIT=" 100
  tm capture-pane -p -t "$s" | grep -q "^EXIT=$status\$" ||
    fail "session $s: the program ended otherwise than with status $status"
  modes "$s"
}

# Each game keeps its journal and records apart: games at once never meet
# on the journal's lock (which one keeps a journal is then no race), and
# none finds a game that another (crashed, ended by a signal) or an earlier
# run left.
session() {
  local s=$1
  shift
  tm new-session -d -s "$s" -e "XDG_STATE_HOME=$dir/state/$s" "$@"
}

cd "$dir" || exit 1
tm_start
session nodata -x 80 -y 25 "'$bin' --frontend=terminal --data='$dir/none'; echo EXIT=\$?; exec sleep 600"
for s in play term crash shell childkill childstop; do
  session $s -x 80 -y 25 \
    "COMSPEC=/bin/sh PS1='shell\$ ' '$bin' --frontend=terminal --seed=1; echo EXIT=\$?; exec sleep 600" ||
    fail "tmux did not start"
done

# ---- a round, played
wait_for play "game start."
keys play x
wait_for play "TIME= 60"
keys play Space Right Right Space Right Right Space Enter
wait_for play "合計="
sleep 0.5
shown=$(tm capture-pane -p -t play)

{ script_round_start; cat <<'EOF'; } >"$dir/same.script"
press SPACE
wait 30
press RIGHT
wait 30
press RIGHT
wait 30
press SPACE
wait 30
press RIGHT
wait 30
press RIGHT
wait 30
press SPACE
wait 30
press RETURN
wait 50
screen -
EOF
expected=$("$bin" --frontend=headless --seed=1 --script="$dir/same.script" | head -25) ||
  fail "the headless run of the same keys failed"
# Rows of board, panel and reckoning; rows with box lines differ by design
# (the terminal joins them), and the clock by timing.
for row in 3 4 5 6 8 9 10 12 13 14 16 17 20 21; do
  # tmux leaves out trailing blanks.
  want=$(sed -n "$((row + 1))p" <<<"$expected" | sed 's/ *$//')
  got=$(sed -n "$((row + 1))p" <<<"$shown" | sed 's/ *$//')
  [ "$want" = "$got" ] || fail "row $row: terminal shows
  [$got]
  the game has
  [$want]"
done
grep -qF "得点＝合計× 倍率" <<<"$shown" || fail "no reckoning"

# SHIFT+ESC, as a plain terminal types it: ESC twice quickly.
shift_esc play
[ "$(modes_after_exit play 0)" = "1 0 0 1" ] || fail "quit left the terminal in the game's modes"
tm capture-pane -p -t play | grep -qF "じゃ　また、ＴＯＲＶＡ。(^^)" || fail "no farewell after quit"

# ---- a window too small, then large enough again; then SIGTERM
wait_for term "game start."
tm resize-window -t term -x 60 -y 20
wait_for term "80 x 25"
tm resize-window -t term -x 90 -y 30
wait_for term "game start."
kill -TERM "$(game_pid term)"
[ "$(modes_after_exit term 0)" = "1 0 0 1" ] || fail "SIGTERM left the terminal in the game's modes"
tm capture-pane -p -t term | grep -qF "じゃ　また" || fail "no farewell after SIGTERM"

# ---- the shell escape: the shell in the terminal's own screen, the game
# back as it was afterwards
wait_for shell "game start."
keys shell x
wait_for shell "TIME= 60"
keys shell Home
wait_for shell 'shell$'
[ "$(modes shell)" = "1 0 0 1" ] || fail "the shell runs in the game's modes"
tm send-keys -t shell 'exit' Enter
wait_for shell "SCORE     0"
[ "$(modes shell)" = "0 1 1 0" ] || fail "the game's modes are not back"
tm capture-pane -p -t shell | grep -q '^┗━━━' || fail "the screen was not redrawn after the shell"

# ---- an error line on standard error is shown once the terminal is back
[ "$(modes_after_exit nodata 1)" = "1 0 0 1" ] || fail "a missing data file left the terminal in the game's modes"
tm capture-pane -p -t nodata | grep -q "^torva: .*none" || fail "the error line was not shown after the game"

# ---- a crash
wait_for crash "game start."
kill -SEGV "$(game_pid crash)"
# Killed by the signal (139), or ended by a sanitizer's report of it (1).
[ "$(modes_after_exit crash '\(139\|1\)')" = "1 0 0 1" ] || fail "a crash left the terminal in the game's modes"

# ---- a shell killed or stopped from outside: the game takes the terminal
# back and play goes on with the screen as it was
for how in KILL STOP; do
  s=child${how,,}
  wait_for "$s" "game start."
  keys "$s" x
  wait_for "$s" "TIME= 60"
  keys "$s" Home
  wait_for "$s" 'shell$'
  game=$(game_pid "$s")
  kill -"$how" "$(cat "/proc/$game/task/$game/children" | tr -d ' ')"
  wait_for "$s" "SCORE     0"
  [ "$(modes "$s")" = "0 1 1 0" ] || fail "$s: the game's modes are not back"
  tm capture-pane -p -t "$s" | grep -q '^┗━━━' || fail "$s: the screen was not redrawn after the shell"
  grep -q '^State:.*T' "/proc/$game/status" && fail "$s: the game is stopped"
  shift_esc "$s"
  [ "$(modes_after_exit "$s" 0)" = "1 0 0 1" ] || fail "$s: quit left the terminal in the game's modes"
  # The shell's prompt stays as it was left; the farewell has a line of its own.
  tm capture-pane -p -t "$s" | grep -qxF "じゃ　また、ＴＯＲＶＡ。(^^)" || fail "$s: the farewell shares a line"
done

# ---- recorded and replayed: a terminal too small stops the paced clock
# too, play goes on once it is large again, and a break still ends the game
session rec -x 80 -y 25 \
  "'$bin' --frontend=terminal --seed=1 --record='$dir/small.rec'; echo EXIT=\$?; exec sleep 600"
wait_for rec "game start."
keys rec x
wait_for rec "TIME= 60"
keys rec Space Right
tm resize-window -t rec -x 60 -y 20
wait_for rec "80 x 25"
sleep 1
tm resize-window -t rec -x 80 -y 25
wait_for rec "TIME="
keys rec Space Right Right Space Enter
wait_for rec "合計="
shift_esc rec
[ "$(modes_after_exit rec 0)" = "1 0 0 1" ] || fail "a recorded game left the terminal in the game's modes"
"$bin" --frontend=headless --script="$dir/small.rec" > /dev/null || fail "the recording with a pause in it does not replay"
for how in record replay; do
  case $how in
    record) args="--seed=1 --record='$dir/break.rec'" shows="game start." ;;
    replay) args="--replay='$dir/small.rec'" shows="TIME=" ;;
  esac
  session "brk$how" -x 80 -y 25 "'$bin' --frontend=terminal $args; echo EXIT=\$?; exec sleep 600"
  wait_for "brk$how" "$shows"
  tm resize-window -t "brk$how" -x 60 -y 20
  wait_for "brk$how" "80 x 25"
  tm send-keys -t "brk$how" C-c
  wait_for "brk$how" "EXIT=0" 10
  tm capture-pane -p -t "brk$how" | grep -qF "じゃ　また" || fail "--$how: no farewell after Ctrl+C in a terminal too small"
done

# ---- the terminal gone (its tmux killed) while too small: the game ends
hup_sock=$dir/hup.sock
tmh() { tmux -S "$hup_sock" -f /dev/null "$@"; }
tmh start-server \; set -g exit-empty off \; set -g default-terminal xterm-256color
tmh new-session -d -s hup -e "XDG_STATE_HOME=$dir/state/hup" -x 60 -y 20 \
  "'$bin' --frontend=terminal --seed=1 --record='$dir/hup.rec'; exec sleep 600"
for ((i = 0; i < 200; i++)); do tmh capture-pane -p -t hup | grep -qF "80 x 25" && break; sleep 0.1; done
hup_shell=$(tmh display -p -t hup '#{pane_pid}')
hup_game=$(tr -d ' ' < "/proc/$hup_shell/task/$hup_shell/children")
procs_add "$hup_shell" "$hup_game"
[ -n "$hup_game" ] || fail "no game in the session to hang up"
tmh kill-server
for ((i = 0; i < 10; i++)); do
  { [ -d "/proc/$hup_game" ] && ! grep -q '^State:.*Z' "/proc/$hup_game/status" 2>/dev/null; } || break
  sleep 0.1
done
if [ -d "/proc/$hup_game" ] && ! grep -q '^State:.*Z' "/proc/$hup_game/status" 2>/dev/null; then
  kill -KILL "$hup_game"
  fail "a recorded game whose terminal went away still runs a second later"
fi

# ---- every signal that ends the program gives the terminal back as it was;
# Ctrl+C and Ctrl+\ are keys in the game, and break it
while read -r name how status; do
  session "$name" -x 80 -y 25 \
    "stty -g > '$dir/$name.before'; '$bin' --frontend=terminal --seed=1; echo EXIT=\$?; stty -g > '$dir/$name.after'; exec sleep 600"
  wait_for "$name" "game start."
  case $how in
    key:*) tm send-keys -t "$name" "${how#key:}" ;;
    *) kill -"$how" "$(game_pid "$name")" ;;
  esac
  [ "$(modes_after_exit "$name" "$status")" = "1 0 0 1" ] || fail "$name left the terminal in the game's modes"
  wait_for "$name" "EXIT=" 10
  sleep 0.2
  cmp -s "$dir/$name.before" "$dir/$name.after" || fail "$name left the terminal settings changed: $(cat "$dir/$name.after")"
done <<'CASES'
sigquit QUIT 131
sigusr1 USR1 138
sigusr2 USR2 140
sigalrm ALRM 142
sigpipe PIPE 141
sigvtalrm VTALRM 154
sigrtmin RTMIN 162
ctrl_c key:C-c 0
ctrl_backslash key:C-\ 0
CASES

echo "ok"
