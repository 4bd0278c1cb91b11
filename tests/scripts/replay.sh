#!/bin/bash
# Recorded games: a game played in the terminal (tmux) and in the window
# (Xvfb, real X key events) is written by --record as a script; played
# headlessly, that script ends the same game in the same state and its own
# check of the final score passes. --replay plays it back in the terminal,
# keys ignored.
# Usage: replay.sh TORVA_BINARY SOURCE_DIR
set -u
bin=$(realpath "$1")
. "$2/tests/support/check.sh"
. "$2/tests/support/turn_script.sh"

# The state the recording noted at its last input, and the state a headless
# replay reaches at the same point; both on one line.
recorded_state() { sed -n 's/^# state at the last input: //p' "$1"; }
replayed_state() {
  local rec=$1 out=$2
  sed '/^expect /a state '"$out" "$rec" > "$rec.check"
  "$bin" --frontend=headless --script="$rec.check" > "$rec.log" 2>&1 || { echo "replay failed:"; cat "$rec.log"; }
  tr '\n' ' ' < "$out" | sed 's/ *$//'
}
# Checks one recording: the replay runs to its end with status 0, and
# reaches the recorded state.
check_recording() {
  local name=$1 rec=$2
  [ -s "$rec" ] || { echo "FAIL: $name: no recording"; fail=1; return; }
  grep -q '^seed [0-9]*$' "$rec" || { echo "FAIL: $name: the recording names no seed"; fail=1; }
  grep -q '^# final score: ' "$rec" || { echo "FAIL: $name: no final score"; fail=1; }
  grep -q '^expect [0-9]* [0-9]* "SCORE' "$rec" || { echo "FAIL: $name: no check of the score line"; fail=1; }
  "$bin" --frontend=headless --script="$rec" > /dev/null 2> "$tmp/$name.err"
  check "$name: headless replay ends well" 0 $?
  check "$name: same state at the last input" "$(recorded_state "$rec")" "$(replayed_state "$rec" "$tmp/$name.json")"
}

# ---- headless, from a script: the recording is itself a script
{
  script_round_start
  script_turn
  script_reckoned
  printf '%s\n' 'hold SHIFT' 'press ESC'
} > play.script
"$bin" --frontend=headless --seed=11 --script=play.script --record=headless.rec > /dev/null
check "headless run with --record" 0 $?
check_recording headless headless.rec
grep -q '^# final score: 0$' headless.rec && { echo "FAIL: the turn scored nothing"; fail=1; }

# A replay recorded again is the same game: its recording reaches the same
# state, and plays back well itself.
"$bin" --frontend=headless --replay=headless.rec --record=again.rec > /dev/null
check "headless --replay with --record" 0 $?
check_recording headless-again again.rec
check "headless: the replay's recording is the replay's game" "$(recorded_state headless.rec)" "$(recorded_state again.rec)"

# A recording names what it would break: a replay that strays fails.
sed 's/^seed .*/seed 12/' headless.rec > strayed.rec
"$bin" --frontend=headless --script=strayed.rec > /dev/null 2>&1
check "a replay of another deal fails its check" 3 $?

# ---- a recording is a stranger's file: a replay writes none, whatever it says
# (refused before any front-end starts: none of them can open here).
while IFS='|' read -r frontend line; do
  rm -f out.txt out.png
  { cat headless.rec; printf '%s\n' "$line"; } > writes.rec
  "$bin" --frontend="$frontend" --replay=writes.rec < /dev/null > /dev/null 2> err.txt
  check "replay ($frontend) with '$line': status" 2 $?
  check "replay ($frontend) with '$line': one line naming it" \
    "torva: $tmp/writes.rec:$(wc -l < writes.rec): a replay writes no files: $line" "$(cat err.txt)"
  [ -e out.txt ] || [ -e out.png ] && { echo "FAIL: replay ($frontend) with '$line' wrote a file"; fail=1; }
done <<'CASES'
headless|screen out.txt
headless|state out.txt
headless|shot out.png
headless|screen -
terminal|state out.txt
window|shot out.png
CASES
printf 'until "game start."\nscreen out.txt\n' | "$bin" --frontend=headless --replay=- > /dev/null 2> err.txt
check "replay from standard input writing a file: status" 2 $?
check "replay from standard input writing a file: named" \
  "torva: standard input: line 2: a replay writes no files: screen out.txt" "$(cat err.txt)"

# ---- a script's own files: never through a link or onto a FIFO or device,
# and never left cut (a limit on file sizes stands for a full disk).
small_disk() { (trap '' XFSZ; ulimit -f 1; exec "$@"); }
echo "keep me" > victim.txt
ln -sf victim.txt link.txt
ln -sf nowhere.txt dangling.txt
mkfifo fifo
while IFS='|' read -r what limit line file; do
  printf 'until "game start."\n%s\n' "$line" > write.script
  if [ "$limit" = full ]; then
    small_disk timeout 20 "$bin" --frontend=headless --script=write.script < /dev/null > /dev/null 2> err.txt
  else
    timeout 20 "$bin" --frontend=headless --script=write.script < /dev/null > /dev/null 2> err.txt
  fi
  check "$what: status" 3 $?
  grep -q "^error: 2: .*$file" err.txt || { echo "FAIL: $what: no message naming $file"; cat err.txt; fail=1; }
  [ "$limit" = full ] && [ -e "$file" ] && { echo "FAIL: $what: a cut $file was left"; fail=1; }
done <<'CASES'
a screen through a symlink|-|screen link.txt|link.txt
a state through a dangling symlink|-|state dangling.txt|dangling.txt
a shot through a symlink|-|shot link.txt|link.txt
a state onto a FIFO|-|state fifo|fifo
a screen onto a device|-|screen /dev/zero|/dev/zero
a screen on a full disk|full|screen big.txt|big.txt
a state on a full disk|full|state big.json|big.json
a shot on a full disk|full|shot big.png|big.png
CASES
check "nothing written through the links" "keep me" "$(cat victim.txt)"
[ -e nowhere.txt ] && { echo "FAIL: a file made through a dangling link"; fail=1; }

# ---- a recording that cannot be written whole: said, status 1; its replay
# says it is incomplete and plays what it holds.
small_disk "$bin" --frontend=headless --seed=11 --script=play.script --record=cut.rec < /dev/null > /dev/null 2> err.txt
check "recording on a full disk: status" 1 $?
check "recording on a full disk: one line" "torva: cannot write the recording cut.rec: File too large" "$(cat err.txt)"
"$bin" --frontend=headless --replay=cut.rec > /dev/null 2> err.txt
check "replay of a cut recording: plays what it holds" 0 $?
check "replay of a cut recording: said" "torva: cut.rec: recording incomplete (cut short); playing what it holds" "$(cat err.txt)"
"$bin" --frontend=headless --replay=headless.rec > /dev/null 2> err.txt
check "replay of a whole recording: nothing said" "" "$(cat err.txt)"

# A killed run keeps every batch it took, the last one too.
rm -f killed.rec; mkfifo killed.in
"$bin" --frontend=headless --seed=11 --script=- --record=killed.rec < killed.in > killed.out 2> /dev/null &
pid=$!
exec 3> killed.in
printf 'until "game start."\npress X\nwait 5\n' >&3
for _ in $(seq 100); do [ "$(grep -c '^ok' killed.out)" -ge 3 ] && break; sleep 0.1; done
kill -KILL "$pid"; wait "$pid" 2> /dev/null
exec 3>&-
check "a killed recording: its last input is in the file" "hold X release X" \
  "$(grep -E '^(hold|release) X$' killed.rec | tr '\n' ' ' | sed 's/ $//')"

# ---- the language is part of the recording; the command line's own wins.
printf 'until "start."\npress X\nuntil "TIME= 60"\npress SPACE\nwait 30\npress RIGHT\npress SPACE\nwait 50\nhold SHIFT\npress ESC\n' > en.script
"$bin" --frontend=headless --seed=11 --lang=en --script=en.script --record=en.rec > /dev/null
check "English recording" 0 $?
grep -v '^lang ' en.rec > en-before.rec  # as made before the lang line
while IFS='|' read -r what options rec status; do
  # shellcheck disable=SC2086
  "$bin" --frontend=headless $options --script="$rec" > /dev/null 2>&1
  check "$what" "$status" $?
done <<'CASES'
an English recording replays in English||en.rec|0
one from before its lang line too||en-before.rec|0
the command line's language wins|--lang=ja|en.rec|3
a Japanese recording in Japanese||headless.rec|0
CASES
# The settings file's language is no command line: the recording's wins.
mkdir -p cfg/torva && echo "lang = en" > cfg/torva/torva.ini
XDG_CONFIG_HOME=$tmp/cfg "$bin" --frontend=headless --script=headless.rec > /dev/null 2>&1
check "a Japanese recording where the settings say English" 0 $?

# ---- the terminal, in tmux
if need tmux; then
  sock=$tmp/tmux.sock
  tm() { tmux -S "$sock" -f /dev/null "$@"; }
  trap 'procs_end_tmux "$sock"; procs_end; rm -rf "$tmp"' EXIT
  wait_for() {
    for ((i = 0; i < ${3:-200}; i++)); do
      tm capture-pane -p -t "$1" 2>/dev/null | grep -qF -- "$2" && return 0
      sleep 0.1
    done
    echo "FAIL: session $1 never showed: $2"; tm capture-pane -p -t "$1"; fail=1; return 1
  }
  tm start-server \; set -g exit-empty off \; set -g default-terminal xterm-256color
  tm new-session -d -s rec -x 80 -y 25 "'$bin' --frontend=terminal --seed=21 --record='$tmp/term.rec'; echo EXIT=\$?; exec sleep 600"
  if wait_for rec "game start."; then
    for k in x; do tm send-keys -t rec "$k"; done
    wait_for rec "TIME= 60"
    for k in Space Right Right Space Right Right Space Enter; do tm send-keys -t rec "$k"; sleep 0.3; done
    wait_for rec "合計="
    sleep 1
    tm send-keys -t rec Escape Escape  # SHIFT+ESC where the terminal cannot show SHIFT
    wait_for rec "EXIT=0" 100
  fi
  check_recording terminal "$tmp/term.rec"

  # Played back in the terminal at real speed; typed keys change nothing
  # (the replay's own check of the score still passes).
  tm new-session -d -s back -x 80 -y 25 "'$bin' --frontend=terminal --replay='$tmp/term.rec'; echo EXIT=\$?; exec sleep 600"
  sleep 1
  tm send-keys -t back Left Left Space
  wait_for back "EXIT=0" 300

  # Played back and recorded at once: the keys typed meanwhile are kept out
  # of the recording as they are out of the game.
  tm new-session -d -s again -x 80 -y 25 "'$bin' --frontend=terminal --replay='$tmp/term.rec' --record='$tmp/term-again.rec'; echo EXIT=\$?; exec sleep 600"
  sleep 1
  tm send-keys -t again Left Left Space
  wait_for again "EXIT=0" 300
  check_recording terminal-again "$tmp/term-again.rec"
  check "terminal: the replay's recording is the replay's game" "$(recorded_state "$tmp/term.rec")" \
    "$(recorded_state "$tmp/term-again.rec")"
  grep -q '^hold LEFT$\|^press LEFT$' "$tmp/term-again.rec" && { echo "FAIL: the person's keys were recorded"; fail=1; }
  procs_end_tmux "$sock"
fi

# ---- the window, under Xvfb
if need Xvfb xauth xdotool &&
  ! timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$bin" --frontend=window < /dev/null 2>&1 | grep -q 'built without the window'; then
  cat > "$tmp/inside.sh" <<'EOF'
set -u
source "$TEST_PROCS"
bin=$1 out=$2
SDL_AUDIODRIVER=dummy "$bin" --frontend=window --scale=1 --seed=31 --record="$out" < /dev/null > /dev/null 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
[ -n "$win" ] || { kill "$pid"; exit 1; }
xdotool windowfocus --sync "$win"
sleep 5  # the opening, to the prompt
xdotool key x; sleep 1
for k in space Right Right space Right Right space Return; do xdotool key "$k"; sleep 0.3; done
sleep 6
xdotool keydown shift; xdotool key Escape; xdotool keyup shift
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
wait "$pid"
EOF
  # What libdbus (reached through SDL) keeps for the process's life is not ours.
  echo "leak:libdbus-1.so" > "$tmp/lsan.supp"
  procs_xvfb "$tmp" 1024x768x24 &&
    LSAN_OPTIONS="suppressions=$tmp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
      bash "$tmp/inside.sh" "$bin" "$tmp/window.rec"
  check "window recording ends with the game" 0 $?
  check_recording window "$tmp/window.rec"
else
  echo "skip: no window front-end in this build: no window recording"
fi

exit $fail
