#!/bin/bash
# A player's whole game: the bot plays all four stages to the farewell line on
# a few fixed deals; once clumsily (a round slept through and retried, ESC at
# the prompt and in play, refused picks, a cancel, a loss, a failed
# place in every stage, three groups left to the clock), once with the
# 6000-point handicap, once with both, once ending the fourth stage at
# exactly 12000 points.
set -u
torva=$(realpath "$1")
src=$(realpath "${2:-$(dirname "$0")/../..}")
command -v python3 > /dev/null || { echo "skip: no python3"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"  # no rgb.dat here: the built-in pictures
fail=0
for run in "--seed=1" "--seed=2" "--seed=3 --clumsy" "--seed=4 --handicap" "--seed=5 --clumsy --handicap" "--seed=6 --exact"; do
  # shellcheck disable=SC2086
  if python3 "$src/tests/tools/bot.py" "$torva" $run; then
    echo "ok: bot $run"
  else
    echo "FAIL: bot $run"
    fail=1
  fi
done
exit $fail
