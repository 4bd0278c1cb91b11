#!/bin/bash
# A turn played in Debian's RetroArch with real X key events (xdotool to
# its window under Xvfb), with Game Focus on and off (then the keyboard
# plays as RetroArch's RetroPad): the core takes them as the PC-98's keys, and
# what RetroArch shows after the turn is the headless run of the same
# keys at the same ticks (the core's save state holds them, with their
# ticks), and the bell sounds in the frames the headless bells fall in
# (RetroArch's recorder takes the sound); that state, made mid-round and
# loaded into a new RetroArch, shows the same game again, and 120 frames
# later the frame 200 ticks on.
# Usage: retroarch_play.sh TORVA_BINARY SOURCE_DIR   (exit 77: no core built)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/retroarch.sh" stream import cmp md5sum
fail() { echo "FAIL: $*"; grep -E 'torva:|ERROR|State' "$RA/log.txt" | grep -v -e MIDI -e audio_driver | head -20; exit 1; }
ra_setup || fail "cannot set up RetroArch"
ra_option torva_seed 7

# The newest file of folder $1, waited for up to 10 s.
newest() {
  local i f
  for ((i = 0; i < 100; i++)); do
    f=$(ls -t "$1" 2> /dev/null | head -1)
    [ -n "$f" ] && [ -s "$1/$f" ] && { sleep 0.2; echo "$1/$f"; return 0; }
    sleep 0.1
  done
  return 1
}
# RetroArch's frame now, paused there: the screenshot it writes as PNG $1.
shoot_paused() {
  rm -f "$RA"/shots/*
  ra_cmd PAUSE_TOGGLE
  ra_cmd GET_STATUS | grep -q PAUSED || fail "RetroArch did not pause"
  ra_cmd SCREENSHOT
  local f
  f=$(newest "$RA/shots") || fail "RetroArch wrote no screenshot"
  mv "$f" "$1"
}

# The round as it starts, its clock at 60 (a second as it stands).
ra_headless_rgb round 7 'until "game start."' 'press RETURN' 'until "TIME= 60"' || fail "headless run to the round"

span=400
# The ticks, counted from the state's, whose headless frame is RGB file
# $1 (each distinct frame read once).
declare -A rgb_of
ticks_of() {
  local k sum
  for ((k = 0; k <= span; k++)); do
    sum=$(md5sum < "$WORK/h$k.png")
    sum=${sum%% *}
    if [ -z "${rgb_of[$sum]:-}" ]; then
      rgb_of[$sum]=$WORK/h$k.rgb
      ra_rgb "$WORK/h$k.png" "${rgb_of[$sum]}" || return 1
    fi
    cmp -s "${rgb_of[$sum]}" "$1" && echo "$k"
  done
}

# A turn: RETURN starts the round, three picks, RETURN mixes them; the
# keys with Game Focus on (tapped: the keyboard callback brings keys that
# came and went within a frame) or off (held over frames, as RetroArch
# reads the keyboard once a frame; the keyboard plays as RetroArch's
# RetroPad too: Enter is Start, X is A). Leaves the state
# in $WORK/turn.state, the state's tick in $tick.
turn() {
  local mode=$1 k f
  local -a keys
  local want
  if [ "$mode" = focus ]; then
    ra_set input_auto_game_focus 1
    keys=(Return Right space Down Down space Right space Return)
    want="RETURN RIGHT SPACE DOWN DOWN SPACE RIGHT SPACE RETURN "
  else
    # X is the keyboard's X and the RetroPad's A (SPACE) at once; Enter is
    # RETURN either way.
    ra_set input_auto_game_focus 0
    keys=(Return Right x Down Down x Right x Return)
    want="RETURN RIGHT X SPACE DOWN DOWN X SPACE RIGHT X SPACE RETURN "
  fi
  press() {
    # Held a few frames (RetroArch looks once a frame), but less than the
    # game's 50 ms between moves of a held key: a press is one move.
    if [ "$mode" = focus ]; then xdotool key "$1"; else xdotool keydown "$1"; sleep 0.05; xdotool keyup "$1"; fi
  }
  rm -f "$RA"/states/* "$WORK/sound.mkv"
  # The sound as RetroArch's recorder takes it from the core (video too:
  # it records nothing without).
  printf 'acodec = "pcm_s16le"\nsample_rate = 48000\nthreads = 1\n' > "$WORK/record.cfg"
  ra_start --record="$WORK/sound.mkv" --recordconfig="$WORK/record.cfg" || fail "$mode: retroarch did not start"
  ra_wait_window || fail "$mode: no RetroArch window"
  ra_wait_prompt 7 || fail "$mode: RetroArch never showed the headless prompt"
  press "${keys[0]}"
  ra_window_is "$WORK/round.rgb" 0 100 || fail "$mode: ${keys[0]} at the prompt did not start the round"
  for k in "${keys[@]:1}"; do
    press "$k"
    sleep 0.2
  done
  sleep 1
  # The state at once, then the frame, paused, and the state's file written.
  ra_cmd SAVE_STATE
  shoot_paused "$WORK/after.png"
  state=$(newest "$RA/states") || fail "$mode: RetroArch saved no state"
  ra_stop
  cp "$state" "$WORK/turn.state"

  ra_state_blob "$WORK/turn.state" > "$WORK/blob.txt" || fail "$mode: no core state in $(basename "$state")"
  read -r magic version tick carry < "$WORK/blob.txt"
  [ "$magic $version" = "TORVA-LIBRETRO-STATE 1" ] && [[ $tick =~ ^[0-9]+$ ]] ||
    fail "$mode: the state does not begin with the core's header: $(head -c 80 "$WORK/blob.txt")"
  tail -n +2 "$WORK/blob.txt" > "$WORK/recording.txt"
  # The keys as the game got them, in order: the X keys by position (a
  # hold that typed no character is noted "silent"; its key is what counts).
  taken=$(sed -n 's/^hold \([^ ]*\).*/\1/p' "$WORK/recording.txt" | tr '\n' ' ')
  if [ "$taken" != "$want" ]; then
    # RetroArch reads the keyboard once a frame: a press can fall between
    # two frames of a machine that is busy. Played once more before it counts.
    if [ "$mode" = pad ] && [ "${2:-}" != again ]; then
      echo "note: $mode: the game took the keys $taken (a press between two frames?); the turn once more"
      return 1
    fi
    fail "$mode: the game took the keys $taken"
  fi
  recorded=$(awk '$1 == "wait" { t += $2 } END { print t + 0 }' "$WORK/recording.txt")
  [ "$recorded" -le "$tick" ] || fail "$mode: the recording runs to tick $recorded, past the state's $tick"

  # The headless run of the recording: its state at the state's tick, and
  # its frames from there on, one a tick, to find where RetroArch paused.
  rm -f "$WORK"/h*.png "$WORK"/h*.rgb
  rgb_of=()
  {
    cat "$WORK/recording.txt"
    echo "wait $((tick - recorded))"
    echo "state $WORK/state.json"
    for ((k = 0; k <= span; k++)); do echo "shot $WORK/h$k.png"; echo "wait 1"; done
  } > "$WORK/replay.txt"
  "$TORVA" --frontend=headless --script="$WORK/replay.txt" > /dev/null 2> "$WORK/replay.err" ||
    fail "$mode: headless replay of the core's recording: $(head -3 "$WORK/replay.err")"
  python3 - "$WORK/state.json" "$mode" <<'EOF' || fail "$mode: the turn did not happen in the headless run of the same keys"
import json, sys
s = json.load(open(sys.argv[1]))
# Three picks mixed and reckoned; taps move the cursor a cell each.
assert s["sel_count"] == 0 and s["score"] != 0, s
assert sys.argv[2] != "focus" or (s["cursor_x"], s["cursor_y"]) == (2, 3), s
EOF
  ra_rgb "$WORK/after.png" "$WORK/after.rgb" || fail "$mode: cannot read RetroArch's screenshot"
  cmp -s "$WORK/after.rgb" "$WORK/prompt.rgb" && fail "$mode: RetroArch still shows the prompt after the turn"
  k=$(ticks_of "$WORK/after.rgb" | head -1)
  [ -n "$k" ] || fail "$mode: RetroArch's frame after the turn is no headless frame of the same keys within $span ticks of the state"
  echo "ok: $mode: a turn by X keys is the headless run of the same keys (RetroArch paused at most $k ticks after the state at tick $tick)"
  bells=$(python3 "$(dirname "$0")/../tools/retroarch_bells.py" "$TORVA" "$WORK/sound.mkv" "$WORK/recording.txt" \
    "$tick" 2>&1) || fail "$mode: $bells"
  echo "ok: $mode: the bell sounds in the frames of the headless bells' ticks: $bells"
}
turn pad || turn pad again
turn focus

# --- the state loaded into a new RetroArch (a new game at its opening)
rm -f "$RA"/states/*
cp "$WORK/turn.state" "$state"
ra_start || fail "retroarch did not start again"
ra_wait_window || fail "no RetroArch window the second time"
sleep 0.5
ra_cmd LOAD_STATE
sleep 0.5
shoot_paused "$WORK/loaded.png"
grep -q 'torva: save state refused' "$RA/log.txt" && fail "the core refused the state"
ra_rgb "$WORK/loaded.png" "$WORK/loaded.rgb" || fail "cannot read the screenshot after loading"
loaded=$(ticks_of "$WORK/loaded.rgb" | tr '\n' ' ')
[ -n "$loaded" ] || fail "after loading the state RetroArch shows no headless frame of its game within $span ticks of it"
# 120 frames on by RetroArch's frame advance: 200 ticks, whatever the
# fractions, and the round's clock has moved.
frames=()
for _ in $(seq 120); do frames+=(FRAMEADVANCE); done
ra_cmd "${frames[@]}"
sleep 1
rm -f "$RA"/shots/*
ra_cmd SCREENSHOT
f=$(newest "$RA/shots") || fail "no screenshot after the frame advance"
ra_rgb "$f" "$WORK/advanced.rgb" || fail "cannot read the screenshot after the frame advance"
ra_stop
cmp -s "$WORK/advanced.rgb" "$WORK/loaded.rgb" && fail "120 frames after loading RetroArch shows the same frame"
advanced=" $(ticks_of "$WORK/advanced.rgb" | tr '\n' ' ')"
on=
for k in $loaded; do [[ $advanced == *" $((k + 200)) "* ]] && on=$k; done
[ -n "$on" ] || fail "120 frames after the loaded frame (ticks $loaded) RetroArch shows the headless frame of ticks${advanced:- none}, not 200 ticks on"
echo "ok: the state loaded into a new RetroArch goes on as the same game (ticks $on and $((on + 200)) past it)"
