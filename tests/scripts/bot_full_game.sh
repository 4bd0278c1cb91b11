#!/bin/bash
# A player's whole game: the bot plays all four stages to the farewell line on
# a few fixed deals. Once clumsily: a round slept through and one lost under
# score, both retried; ESC at the prompt and in play; the help window; refused
# picks, a cancel, a loss, a failed place in every stage, three groups left to
# the clock. Once with the 6000-point handicap, once with both, once ending
# the fourth stage at exactly 12000 points.
set -u
torva=$(realpath "$1")
bot=$(realpath "$(dirname "$0")/../tools/bot.py")
source "$(dirname "$0")/../support/check.sh"  # runs in a scratch directory: the built-in pictures
need python3
for run in "--seed=1" "--seed=2" "--seed=3 --clumsy" "--seed=4 --handicap" \
           "--seed=5 --clumsy --handicap" "--seed=6 --exact"; do
  # shellcheck disable=SC2086
  python3 "$bot" "$torva" $run
  check "bot $run" 0 $?
done
exit $fail
