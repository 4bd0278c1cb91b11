#!/bin/bash
# The journal in the real window under Xvfb: a turn played with X key
# events, then the window closed by its close button mid-round. The journal
# is left; --resume in the window and headless bring the game to the state
# it had when the window closed.
# Usage: journal_window.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb here)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" cc
cc -o "$WORK/close" "$(dirname "$0")/../support/wm_close.c" -lX11 2> "$WORK/cc.log" ||
  { echo "FAIL: cannot build the X11 helper (the Debian package libx11-dev): $(head -3 "$WORK/cc.log")"; exit 1; }

cat > "$WORK/inside.sh" <<'EOF'
set -u
source "$TEST_PROCS"
WORK=$1
TORVA=$2
export XDG_STATE_HOME=$WORK/state SDL_AUDIODRIVER=dummy
journal=$WORK/left.journal
fail() { echo "FAIL: $*"; cat "$WORK/err.txt" 2>/dev/null | head -20; exit 1; }
one_line() { tr '\n' ' ' < "$1" | sed 's/ *$//'; }
noted() { sed -n 's/^# state at the last input: //p' "$1"; }
# Waits for the window of process $1 to end (5 s), and gives its status.
ended() {
  for _ in $(seq 50); do procs_alive "$1" || break; sleep 0.1; done
  procs_alive "$1" && { procs_stop "$1"; fail "the window did not end"; }
  wait "$1"
}
cd "$WORK" || exit 1

# The round is started by a script (so the test knows when it stands);
# its turn is played with X key events. A script's run keeps the journal
# it is given.
cat > start.script <<EOS
until "game start."
press X
until "TIME= 60"
screen $WORK/started.txt
wait 1000000
EOS
"$TORVA" --frontend=window --scale=1 --seed=1 --script=start.script --journal="$journal" \
  --record="$WORK/played.rec" < /dev/null > out.txt 2> err.txt &
pid=$!
procs_add $pid
win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
[ -n "$win" ] || fail "no TORVA window"
for _ in $(seq 200); do [ -s started.txt ] && break; sleep 0.1; done
[ -s started.txt ] || fail "the round never started"
xdotool windowfocus --sync "$win"
for k in space Right Right space Right Right space Return; do xdotool key "$k"; sleep 0.3; done
sleep 1
"$WORK/close" "$win" || fail "cannot send the close request"
ended $pid
[ -s "$journal" ] || fail "no journal left by the close button"
grep -q '^expect [0-9]* [0-9]* "SCORE' "$journal" || fail "the journal holds no check of the turn: $(tail -5 "$journal")"
when_left=$(noted played.rec)

cp "$journal" head.journal
cp "$journal" window.journal
echo 'state head.json' > head.script
"$TORVA" --frontend=headless --resume=head.journal --script=head.script > /dev/null 2> head.err ||
  fail "the headless resume failed: $(cat head.err)"
[ "$(one_line head.json)" = "$when_left" ] || fail "headless, the resumed game is not the one left"

echo "state $WORK/window.json" > window.script
"$TORVA" --frontend=window --scale=1 --resume=window.journal --script=window.script < /dev/null > out.txt 2> err.txt &
pid=$!
procs_add $pid
ended $pid || fail "the resumed window ended with status $?"
[ "$(one_line window.json)" = "$when_left" ] || fail "in the window, the resumed game is not the one left"
echo "ok: a window closed mid-round resumes to the same state, in the window and headless"
EOF

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA"
