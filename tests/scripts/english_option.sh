#!/bin/bash
# --lang from the outside: English where the player meets it, and with
# --lang=ja the very same run as with no option.
set -u
torva=$1
source "$(dirname "$0")/../support/check.sh"

# One run through the prompt, a turn, the help and the time-out, with dumps,
# pictures and states on the way.
cat > run.txt <<'S'
wait 400
screen s1.txt
shot s1.png
state s1.json
type "x"
wait 30
press SPACE
wait 3
press RIGHT
wait 6
press SPACE
wait 3
press RIGHT
wait 6
press SPACE
wait 3
press RETURN
wait 10
screen s2.txt
state s2.json
press HELP
wait 10
screen s3.txt
shot s3.png
press SPACE
wait 7000
screen s4.txt
shot s4.png
state s4.json
type "n"
S
for lang in none ja; do
  mkdir "$lang" && cp run.txt "$lang/" && cd "$lang" || exit 1
  opt=(); [ "$lang" = ja ] && opt=(--lang=ja)
  "$torva" --frontend=headless --seed=3 "${opt[@]}" --script=run.txt > out.txt 2> err.txt; echo $? > status.txt
  cd ..
done
for f in s1.txt s1.png s1.json s2.txt s2.json s3.txt s3.png s4.txt s4.png s4.json out.txt err.txt status.txt; do
  cmp -s "none/$f" "ja/$f"; check "--lang=ja is the game's own: $f" 0 $?
done
check "the Japanese run ended with its farewell" "じゃ　また、ＴＯＲＶＡ。(^^)" "$(tail -1 ja/out.txt)"

# English: the prompt, the viewer's names, the farewell on standard output.
cat > en.txt <<'S'
until "Pictures"
until "Yukari"
expect 1 1 "Yukari"
expect 10 23 "Push the Space key"
press SPACE
until "Chiha."
press SPACE
until "Midori"
press SPACE
until "Yuko"
press SPACE
until "Let's play!"
until "start."
expect 54 8 "Hit Esc key to"
expect 54 11 "Hit other key to"
expect 58 5 "SCORE     0 pt"
hold SHIFT
press ESC
S
out=$("$torva" --frontend=headless --lang=en --script=en.txt /CG 2>err.txt); status=$?
check "English run status" 0 "$status"
[ -s err.txt ] && cat err.txt
check "English farewell" "See you again, TORVA. (^^)" "$(printf '%s\n' "$out" | tail -1)"

# A data file that cannot be read: the line on standard error is English too.
mkdir empty
"$torva" --frontend=headless --lang=en --data=empty > out.txt 2> err.txt; check "missing list status" 1 $?
check "missing list line" "torva: Can't open file <$PWD/empty/rgb.dat>" "$(head -1 err.txt)"

# The terminal's help names the terminal's keys (ESC twice quits there).
if need tmux; then
  sock="$PWD/tmux.sock"
  tmux -S "$sock" new-session -d -s en -x 80 -y 25 "'$torva' --frontend=terminal --lang=en --seed=7; sleep 60"
  for _ in $(seq 100); do tmux -S "$sock" capture-pane -p -t en | grep -q "start\." && break; sleep 0.1; done
  tmux -S "$sock" send-keys -t en x
  sleep 0.5
  tmux -S "$sock" send-keys -t en F1
  for _ in $(seq 50); do tmux -S "$sock" capture-pane -p -t en | grep -q "Press a key!" && break; sleep 0.1; done
  check "terminal help names Esc Esc" 1 "$(tmux -S "$sock" capture-pane -p -t en | grep -c "Quit : Esc Esc")"
  # Ended by its break while it still has its terminal, then the terminal
  # goes: a sanitizer's leak check can hang in a program whose terminal
  # vanished under it.
  shell=$(tmux -S "$sock" display -p -t en '#{pane_pid}')
  game=$(cat "/proc/$shell/task/$shell/children" 2>/dev/null | tr -d ' ')
  [ -n "$game" ] && kill -TERM "$game"
  for _ in $(seq 100); do [ -n "$game" ] && kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  procs_end_tmux "$sock"
fi

# Only ja and en.
"$torva" --lang=fr > out.txt 2> err.txt; check "unknown language status" 2 $?
grep -q -- "--lang=fr" err.txt; check "unknown language named" 0 $?
"$torva" --help | grep -q -- "--lang=ja|en"; check "help lists --lang" 0 $?
exit $fail
