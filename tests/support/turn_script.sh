# Shared by the black-box scripts that play a round from a script: the
# script's lines that start the round and play a turn in it.
# The title's prompt answered; until the round's clock runs.
script_round_start() { printf '%s\n' 'until "game start."' 'press X' 'until "TIME= 60"'; }
# A turn from where the cursor stands: three groups picked two cells apart
# along the row, then confirmed.
script_turn() {
  printf '%s\n' 'press SPACE' 'wait 30' 'press RIGHT' 'press RIGHT' 'press SPACE' 'wait 30' \
    'press RIGHT' 'press RIGHT' 'press SPACE' 'press RETURN'
}
# Until the turn's reckoning shows, and a second on.
script_reckoned() { printf '%s\n' 'until "合計="' 'wait 100'; }
