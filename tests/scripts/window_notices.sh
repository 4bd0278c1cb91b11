#!/bin/bash
# What the window tells a player who started it from a menu: F12's
# screenshot is named in the title for two seconds, and goes to the
# pictures folder's TORVA (as xdg-user-dir PICTURES names it) when the game
# runs in the home folder or where it cannot write; --mute says nothing
# about a sound device it never looks for.
# Usage: window_notices.sh TORVA_BINARY SOURCE_DIR   (exit 77: no Xvfb here)
set -u
TORVA=$(realpath "$1")
source "$(dirname "$0")/../support/window_setup.sh" xdotool  # some tool: with none it would take our own arguments

cat > "$WORK/inside.sh" <<'EOF2'
set -u
WORK=$1
TORVA=$2
source "$3/tests/support/check.sh"
fail=0
# Never the pictures folder of whoever runs the test.
unset XDG_CONFIG_HOME XDG_PICTURES_DIR
title_of() { xdotool getwindowname "$1" 2> /dev/null; }
# Waits up to $2 tenths of a second for the title of window $1 to match $3.
wait_title() {
  for _ in $(seq "$2"); do title_of "$1" | grep -q -- "$3" && return 0; sleep 0.1; done
  return 1
}
# The game in folder $1 with HOME=$2 (more environment after), F12 pressed
# once: prints the window's title after it; the game is ended by SIGINT.
play_f12() {
  local dir=$1 home=$2 pid win status
  shift 2
  (cd "$dir" && exec env "$@" HOME="$home" SDL_AUDIODRIVER=dummy "$TORVA" --frontend=window --seed=7 \
    < /dev/null > "$WORK/out.txt" 2> "$WORK/err.txt") &
  pid=$!
  win=$(timeout 20 xdotool search --sync --pid "$pid" --name '^TORVA$' | head -1)
  [ -n "$win" ] || { echo "(no window)" > "$WORK/title.txt"; : > "$WORK/title-after.txt"; kill -9 "$pid"; wait "$pid"; return; }
  sleep 0.5
  xdotool windowfocus --sync "$win" key F12
  wait_title "$win" 50 'screenshot' && title_of "$win" > "$WORK/title.txt" || echo "(no notice)" > "$WORK/title.txt"
  # Two seconds later the title is the game's own again, though it waits on a key.
  wait_title "$win" 60 '^TORVA$' && echo back > "$WORK/title-after.txt" || title_of "$win" > "$WORK/title-after.txt"
  kill -INT "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2> /dev/null && kill -9 "$pid"
  wait "$pid"
}
shot_in() { ls "$1"/torva-[0-9]*-[0-9]*.png 2> /dev/null | head -1; }

# name | folder the game starts in | HOME | settings folder | folder the shot lands in
mkdir -p a/home a/cfg b/home c/home c/elsewhere d/home
printf '# written by xdg-user-dirs-update\nXDG_PICTURES_DIR="$HOME/Bilder"\n' > a/cfg/user-dirs.dirs
mkdir -p b/home/.config && printf 'XDG_PICTURES_DIR="%s/b/photos"\n' "$tmp" > b/home/.config/user-dirs.dirs
cases=(
  "home, user-dirs.dirs in XDG_CONFIG_HOME|a/home|a/home|$tmp/a/cfg|a/home/Bilder/TORVA|~/Bilder/TORVA/"
  "home, an absolute pictures folder in ~/.config|b/home|b/home||b/photos/TORVA|$tmp/b/photos/TORVA/"
  "home, no user-dirs.dirs|d/home|d/home||d/home/Pictures/TORVA|~/Pictures/TORVA/"
  "another folder: there|c/elsewhere|c/home||c/elsewhere|torva-"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name dir home config want shown <<< "$row"
  if [ -n "$config" ]; then play_f12 "$tmp/$dir" "$tmp/$home" XDG_CONFIG_HOME="$config"
  else play_f12 "$tmp/$dir" "$tmp/$home"; fi
  shot=$(shot_in "$tmp/$want")
  check "$name: shot in $want" yes "$([ -n "$shot" ] && echo yes || echo no)"
  [ "$want" = "$dir" ] || check "$name: none where it ran" "" "$(shot_in "$tmp/$dir")"
  check "$name: title" "yes" "$(grep -q "^TORVA - screenshot saved as $shown" "$WORK/title.txt" && echo yes || cat "$WORK/title.txt")"
  check "$name: title back" back "$(cat "$WORK/title-after.txt")"
  [ -n "$shot" ] && check "$name: said on standard error" yes \
    "$(grep -qx "torva: screenshot saved as $shot" "$WORK/err.txt" && echo yes || cat "$WORK/err.txt")"
done

# A folder the game cannot write (as root every folder can be written: then
# as nobody, if setpriv is there).
mkdir -p e/home e/ro && chmod 555 e/ro
if [ "$(id -u)" != 0 ]; then
  play_f12 "$tmp/e/ro" "$tmp/e/home"
  check "unwritable folder: shot in ~/Pictures/TORVA" yes "$([ -n "$(shot_in "$tmp/e/home/Pictures/TORVA")" ] && echo yes || echo no)"
  chmod 755 e/ro
else
  echo "skip: unwritable folder (root writes everywhere)"
fi

# A pictures folder that cannot be made: no shot, and the title says why.
mkdir -p f/home && : > f/home/Pictures
play_f12 "$tmp/f/home" "$tmp/f/home"
check "pictures is a file: title" yes "$(grep -q "^TORVA - no screenshot: .*Pictures: not a folder" "$WORK/title.txt" && echo yes || cat "$WORK/title.txt")"

# --mute, no sound device: nothing said about sound.
SDL_AUDIODRIVER=no-such-device "$TORVA" --frontend=window --mute --seed=7 < /dev/null > out.txt 2> err.txt &
pid=$!
timeout 20 xdotool search --sync --pid "$pid" --name 'TORVA' > /dev/null
sleep 1
kill -INT "$pid"; wait "$pid"
check "--mute, no sound device: standard error" "" "$(cat err.txt)"
exit $fail
EOF2

procs_xvfb "$WORK" 1280x1024x24 || exit 1
bash "$WORK/inside.sh" "$WORK" "$TORVA" "$2"
